# The buttons of rust.qln: sh rust.sh ACTION SOURCES...
# With Cargo.toml in the project folder: cargo. Otherwise rustc builds the
# first source file (the crate root; it names its modules with `mod`) into a
# program of its name.
. "${0%/*}/common.sh"
action=$1
shift

if [ -e Cargo.toml ]; then
  need cargo cargo
  case $action in
    clippy) need cargo-clippy rust-clippy; show cargo clippy ;;
    build|run|test|clean) show cargo "$action" ;;
  esac
  exit 2
fi

[ $# -gt 0 ] || { echo "エラー: プロジェクトに Rust のソースファイル (.rs) がありません"; exit 1; }
program=$(program_path "$1")
# rustc names places as it was given the file: relative to the project folder,
# as cargo does.
crate() {
  set -- "$(realpath --relative-to=. -- "$1")"
  case $1 in -*) echo "./$1" ;; *) echo "$1" ;; esac
}
case $action in
  build) need rustc rustc; show rustc --edition 2021 -g -o "$program" "$(crate "$1")" ;;
  run) built "$program"; show "$program" ;;
  test)
    need rustc rustc
    step rustc --edition 2021 -g --test -o "$program-test" "$(crate "$1")" || exit
    show "$program-test" ;;
  clippy) need clippy-driver rust-clippy; show clippy-driver --edition 2021 -o "$program" "$(crate "$1")" ;;
  clean) show rm -f -- "$program" "$program-test" ;;
esac
exit 2

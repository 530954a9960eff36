# The buttons of go.qln: sh go.sh ACTION SOURCES...
# With go.mod in the project folder: the go command on the module (./...).
# Otherwise the same on the project's .go files, the _test.go files only for
# the tests and vet; the program is named after the first source file.
. "${0%/*}/common.sh"
action=$1
shift
need go golang-go

if [ -e go.mod ]; then
  case $action in
    build|test|vet) show go "$action" ./... ;;
    run) show go run . ;;
    clean) show go clean ;;
  esac
  exit 2
fi

# go build and go run refuse _test.go files.
case $action in
  build|run|clean)
    for f do
      shift
      case $f in *_test.go) ;; *) set -- "$@" "$f" ;; esac
    done ;;
esac
[ $# -gt 0 ] || { echo "エラー: プロジェクトに Go のソースファイル (.go) がありません"; exit 1; }
case $action in
  build) show go build -o "$(program_path "$1")" "$@" ;;
  run|test|vet) show go "$action" "$@" ;;
  clean) show rm -f -- "$(program_path "$1")" ;;
esac
exit 2

# Shared by the language scripts next to it (sourced, never run by itself).
# They run in the project folder with the project's files as arguments, so no
# file name is ever shell text. Only shell built-ins are used before `need`:
# a machine without the language's tools still gets its one clear line.

# need TOOL PACKAGE: ends the script when TOOL is not on PATH, naming the
# Debian package that provides it.
need() {
  command -v "$1" >/dev/null 2>&1 && return
  echo "エラー: 「$1」が見つかりません。Debian パッケージ $2 をインストールしてください (sudo apt install $2)"
  exit 127
}

# show COMMAND ARGS...: prints the command, then becomes it.
show() {
  echo "+ $*"
  exec "$@"
}

# step COMMAND ARGS...: prints the command and runs it; the script goes on.
step() {
  echo "+ $*"
  "$@"
}

# built FILE: ends the script when the build has not made FILE yet.
built() {
  [ -e "$1" ] && return
  echo "エラー: $1 がありません。先に「ビルド」を押してください"
  exit 1
}

# The name of a file without its folder and its last extension.
stem() {
  set -- "${1##*/}"
  case $1 in
    ?*.*) echo "${1%.*}" ;;
    *) echo "$1" ;;
  esac
}

# A program in the project folder: "./name", which never reads as an option.
program_path() {
  echo "./$(stem "$1")"
}

# The buttons of java.qln: sh java.sh ACTION SOURCES...
# javac compiles every source file into classes/; 実行 runs the class of the
# first source file (its package taken from the file's package line).
. "${0%/*}/common.sh"
action=$1
shift
out=classes

# The class of a source file: its package, a dot, the file's name.
class_of() {
  package=$(sed -n 's/^[[:space:]]*package[[:space:]]*\([[:alnum:]_.$]*\)[[:space:]]*;.*/\1/p' "$1" | head -n 1)
  echo "${package:+$package.}$(stem "$1")"
}

[ $# -gt 0 ] || { echo "エラー: プロジェクトに Java のソースファイル (.java) がありません"; exit 1; }
case $action in
  build) need javac default-jdk-headless; show javac -d "$out" -g -encoding UTF-8 "$@" ;;
  run)
    need java default-jre-headless
    class=$(class_of "$1")
    built "$out/$(echo "$class" | tr . /).class"
    show java -cp "$out" "$class" ;;
  clean)
    # Only what javac made: a folder of the user's under the same name keeps its other files.
    [ -d "$out" ] || exit 0
    step find "$out" -name '*.class' -type f -delete
    show find "$out" -depth -type d -empty -delete ;;
esac
exit 2

# The buttons of typescript.qln: sh typescript.sh ACTION SOURCES...
# ビルド checks the sources with tsc (with tsconfig.json: the project as it
# describes it). 実行 runs the first source file with node; a TypeScript file
# is compiled into dist/ first, with source maps, so that a stack names the
# .ts lines. テスト is npm test with package.json, else node's own runner.
. "${0%/*}/common.sh"
action=$1
shift
out=dist
options="--target es2020 --module commonjs --moduleResolution node"

# The JavaScript file that tsc makes of a TypeScript file (a real path) under $out.
compiled() {
  relative=${1#"$(pwd -P)"/}
  case $relative in
    *.mts) echo "$out/${relative%.*}.mjs" ;;
    *.cts) echo "$out/${relative%.*}.cjs" ;;
    *) echo "$out/${relative%.*}.js" ;;
  esac
}

case $action in
  build)
    need tsc node-typescript
    [ -e tsconfig.json ] && show tsc -p .
    [ $# -gt 0 ] || { echo "エラー: プロジェクトにソースファイル (.ts, .js) がありません"; exit 1; }
    show tsc --noEmit --allowJs $options "$@" ;;
  run)
    [ $# -gt 0 ] || { echo "エラー: プロジェクトにソースファイル (.ts, .js) がありません"; exit 1; }
    case $1 in
      *.js|*.mjs|*.cjs) need node nodejs; show node "$1" ;;
    esac
    need tsc node-typescript
    need node nodejs
    # Real paths: the project folder may be reached through a link, and tsc
    # wants the file under the real folder it was given as --rootDir.
    entry=$(realpath -- "$1")
    if [ -e tsconfig.json ]; then
      step tsc -p . --outDir "$out" --rootDir . --sourceMap || exit
    else
      step tsc --outDir "$out" --rootDir . --sourceMap $options "$entry" || exit
    fi
    show node --enable-source-maps "$(compiled "$entry")" ;;
  test)
    if [ -e package.json ]; then
      need npm npm
      # No look for a newer npm on the network while the tests run.
      export npm_config_update_notifier=false
      show npm test
    fi
    need node nodejs
    show node --test ;;
  clean)
    # Only what tsc made: a folder of the user's under the same name keeps its other files.
    [ -d "$out" ] || exit 0
    step find "$out" -type f "(" -name '*.js' -o -name '*.mjs' -o -name '*.cjs' -o -name '*.map' ")" -delete
    show find "$out" -depth -type d -empty -delete ;;
esac
exit 2

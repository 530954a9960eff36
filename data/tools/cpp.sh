# The buttons of cpp.qln: sh cpp.sh ACTION SOURCES...
# With CMakeLists.txt in the project folder: CMake with Ninja in build/
# (configured by the first build; later builds configure again by themselves
# when CMakeLists.txt changed). With a Makefile: make. Otherwise c++ compiles
# the project's C++ sources into a program named after the first one.
. "${0%/*}/common.sh"
action=$1
shift

# The program that CMake built: the one named after the CMake project, the
# first source file or the project folder, else the only one in build/.
cmake_program() {
  project=$(sed -n 's/^CMAKE_PROJECT_NAME:STATIC=//p' build/CMakeCache.txt 2>/dev/null)
  for name in "$project" "$(stem "${1:-}")" "$(stem "$PWD")"; do
    [ -n "$name" ] || continue
    [ -f "build/$name" ] && [ -x "build/$name" ] && { echo "build/$name"; return; }
  done
  found=
  for f in build/*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    [ -z "$found" ] || { echo "エラー: build/ に実行ファイルが複数あります ($found, $f)。実行するものを決められません" >&2; return 1; }
    found=$f
  done
  [ -n "$found" ] || { echo "エラー: build/ に実行ファイルがありません。先に「ビルド」を押してください" >&2; return 1; }
  echo "$found"
}

if [ -e CMakeLists.txt ]; then
  need cmake cmake
  case $action in
    build)
      if [ ! -e build/build.ninja ] && [ ! -e build/Makefile ]; then
        need ninja ninja-build
        step cmake -S . -B build -G Ninja || exit
      fi
      show cmake --build build ;;
    run) program=$(cmake_program "$@") || exit 1; show "$program" ;;
    test) show ctest --test-dir build --output-on-failure ;;
    clean) [ -d build ] || exit 0; show cmake --build build --target clean ;;
  esac
  exit 2
fi

if [ -e GNUmakefile ] || [ -e makefile ] || [ -e Makefile ]; then
  need make make
  case $action in
    build) show make ;;
    run) ;;
    *) show make "$action" ;;
  esac
fi

# Only the files that c++ compiles: headers are found through #include.
for f do
  shift
  case $f in *.cpp|*.cc|*.cxx|*.c++|*.C) set -- "$@" "$f" ;; esac
done
[ $# -gt 0 ] || { echo "エラー: プロジェクトに C++ のソースファイル (.cpp, .cc, .cxx) がありません"; exit 1; }
program=$(program_path "$1")
case $action in
  build) need c++ g++; show c++ -Wall -g -o "$program" "$@" ;;
  run) built "$program"; show "$program" ;;
  test) echo "テストは CMakeLists.txt (ctest) か Makefile (make test) のあるプロジェクトで使えます"; exit 1 ;;
  clean) show rm -f -- "$program" ;;
esac
exit 2

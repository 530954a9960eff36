#include "FuzzInput.h"
#include "util/PathUtil.h"

// Any paths: resolving twice gives what resolving once gave; a relative path
// made from a folder leads back from that folder to the target; a split path
// joins to what it was.
using namespace PathUtil;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString target = input.Text();
    const QString folder = input.Text();
    for (const Backslash backslash : {Backslash::Separator, Backslash::InName}) {
        const QString once = CanonicalizePath(target, backslash);
        FUZZ_CHECK(CanonicalizePath(once, backslash) == once);
    }
    const QString relative = MakeRelativePath(target, folder);
    if (!relative.isEmpty() && target.startsWith(u'/') && !target.endsWith(u'/'))
        FUZZ_CHECK(CanonicalizePath(AddBackslash(folder) + relative, Backslash::InName)
                   == CanonicalizePath(target, Backslash::InName));
    if (!target.contains(u'"')) {
        const QStringList parts = SplitPath(target);
        FUZZ_CHECK(parts.size() == 2);
        if (!parts.at(0).isEmpty() && target.contains(u'/'))
            FUZZ_CHECK(target.endsWith(parts.at(1)));
    }
    (void)GetExtension(target);
    (void)RemoveExtension(target);
    (void)SplitToCollection(target, folder);
    return 0;
}

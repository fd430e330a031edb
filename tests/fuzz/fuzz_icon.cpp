// Fuzz target: a project's icon file (.ico) read and made the icon group of
// setup.exe and the uninstaller, over none and over a group of two images.
// Any bytes give images or an error; the group written names every image once.
#include <stdint.h>

#include <set>
#include <vector>

#include "format/byte_order.h"
#include "tool/pe/program_resources.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

Resource resource(uint32_t type, uint32_t name, Bytes data) {
    Resource r;
    r.type.id = type;
    r.name.id = name;
    r.language = 1033;
    r.data = std::move(data);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<IconImage> icons;
    std::string why;
    if (!readIconFile(Bytes(data, data + size), icons, why)) {
        check(!why.empty());
        return 0;
    }
    check(!icons.empty());
    for (const IconImage& icon : icons) check(!icon.data.empty() && icon.data.size() <= size);

    // A group of images 1 and 2 beside an unrelated image 3.
    Bytes group = {0, 0, 1, 0, 2, 0};
    for (uint16_t id : {1, 2}) {
        Bytes entry(12, 0);
        appendU16(entry, id);
        group.insert(group.end(), entry.begin(), entry.end());
    }
    std::vector<std::vector<Resource>> starts = {
        {}, {resource(RT_ICON_TYPE, 1, {1}), resource(RT_ICON_TYPE, 2, {2}), resource(RT_ICON_TYPE, 3, {3}),
             resource(RT_GROUP_ICON_TYPE, 7, group)}};
    for (std::vector<Resource>& resources : starts) {
        replaceIcon(resources, icons);
        const Resource* g = nullptr;
        std::set<uint32_t> images;
        for (const Resource& r : resources) {
            if (r.type.id == RT_GROUP_ICON_TYPE) check(!g), g = &r;
            if (r.type.id == RT_ICON_TYPE) check(images.insert(r.name.id).second);
        }
        check(g && g->data.size() == 6 + 14 * icons.size() && getU16(g->data.data() + 4) == uint16_t(icons.size()));
        for (size_t i = 0; i < icons.size(); ++i) check(images.count(getU16(g->data.data() + 6 + 14 * i + 12)) == 1);
    }
    return 0;
}

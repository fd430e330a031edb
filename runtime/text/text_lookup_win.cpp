// Text lookup in the current language block.
#include "runtime/text/text_lookup.h"

#include "runtime/state/installer_state_win.h"

const char* getText(unsigned group, unsigned index) {
    if (!packageState().currentLanguageBlock) return emptyText;
    return getBlockText(packageState().currentLanguageBlock, group, index);
}

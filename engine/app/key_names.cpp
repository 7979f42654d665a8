/*
 * Names raw key codes by asking the platform's key table for them.
 */
#include "engine/app/key_names.h"

#include "platform/key_table.h"

namespace KX {

TString GetKeyDescription(unsigned char key) {
    char name[32];
    DescribeRawKey(key, name, sizeof(name));
    return TString(name);
}

}  // namespace KX

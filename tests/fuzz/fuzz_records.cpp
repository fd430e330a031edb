// Fuzz target: record validation. The first two bytes choose the record type;
// a record that passes its check is then read everywhere the runtime can reach.
#include <string.h>

#include <memory>

#include "format/byte_order.h"
#include "format/record_checks.h"
#include "record_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint16_t type = fuzzRecordTypes[getU16(data) % fuzzRecordTypeCount];
    // A copy of exactly the record's size, so any read past it is caught.
    size_t n = size - 2;
    std::unique_ptr<uint8_t[]> record(new uint8_t[n ? n : 1]);
    memcpy(record.get(), data + 2, n);
    if (checkRecord(type, record.get(), n) == RECORD_OK) walkRecord(type, record.get(), n);
    return 0;
}

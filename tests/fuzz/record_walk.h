// Reads every byte the accessors of a validated record can reach, and traps
// when one of them would leave the record: the oracle of the fuzz targets.
#pragma once
#include <stddef.h>
#include <stdint.h>

// All return normally or trap; call them only after the record's check passed.
void walkRecord(uint16_t type, const uint8_t* record, size_t size);
void walkLanguageBlock(const uint8_t* block, size_t size);

// The record types the first two bytes of a records input choose from.
extern const uint16_t fuzzRecordTypes[];
extern const size_t fuzzRecordTypeCount;

/* libbzip2's two tables as the bzip2 runtimes carry them, linked in place of
   crctable.c and randtable.c, whose 3 KB of constants the budget cannot spare.
   The CRC table is built before the first stream, once. The randomisation table
   stays zero: no bzip2 since 0.9.5 writes randomised blocks and pavo never
   does; such a block decodes wrongly, its block CRC does not match, and the
   stream is damaged, which is what a package that holds one is. */
#include "bzlib_private.h"

Int32 BZ2_rNums[512];
UInt32 BZ2_crc32Table[256];

void pavoBuildBzipCrcTable(void) {
    if (BZ2_crc32Table[1]) return;   /* built by an earlier stream */
    for (UInt32 i = 0; i < 256; ++i) {
        UInt32 c = i << 24;
        for (int bit = 0; bit < 8; ++bit) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
        BZ2_crc32Table[i] = c;
    }
}

#pragma once
// One command message of each kind the library reads, as the wire carries it
// (hex): the command tests feed them mutated and cut short, the fuzz targets
// take what the library writes of them as seeds.

namespace velmora::test {

inline constexpr const char* kCommandFrames[] = {
    "07 C1 01 00 00 01 02",
    "09 C1 06 02 07 FF FE 00 10",
    "06 E1 08 C8 32 78",
    "09 E1 0F 03 20 2F F0 41 00",
    "07 C1 0E 55 54 43 00",
    "06 E1 0D 00 01 03",
    "13 E2 01 21 03 01 02 03 04 00 00 10 00 00 00 08 00 05 00",
    "19 E2 01 40 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    "11 E2 06 61 62 00 00 00 01 00 63 00 00 00 00 02 00",
    "1B E2 0B 01 5F 5E 10 00 5F 5E 10 0A 5F 5E 10 14 00 00 04 00 41 2E 4C 4F 47 00 00",
    "07 C2 07 61 62 63 00",
    "0C E2 09 00 00 02 00 01 02 03 04 05",
    "07 C2 0B 5F 5E 10 00",
    "04 C2 03 07",
    "0A C3 03 01 05 00 00 01 00 03",
    "08 E3 03 07 00 00 10 00",
    "0B E3 04 01 00 00 00 00 00 00 00",
    "13 C3 05 00 00 00 01 00 00 00 04 00 00 00 0A 00 00 00 0C",
    "09 E3 05 00 01 02 03 04 05",
    "05 C4 01 E4 1B",
    "05 E4 04 FF 38",
    "0B C2 05 00 00 10 00 FF FF FF FF",
    "0A E2 05 03 07 00 41 42 43 44",
    // I/O configuration.
    "06 C5 02 04 00 01",
    "09 E5 02 04 00 00 00 01 00",
    "05 E5 02 04 01",
    "0D E5 01 03 01 00 00 01 00 3F 00 00 00",
    "06 E5 03 05 00 FF",
    "06 C5 04 06 00 01",
    "03 E5 FF",
    "05 C5 80 00 00",
    // Scheduler.
    "0E C6 00 03 02 5F 5E 10 00 5F 5E 10 3C 07",
    "04 E6 00 00",
    "1A E6 01 02 03 02 5F 5E 10 00 5F 5E 10 3C 07 03 02 5F 5E 10 00 5F 5E 10 3C 07",
    "0E E6 02 03 02 5F 5E 10 00 5F 5E 10 3C 07",
    "12 C6 40 00 0F 02 01 00 00 00 05 12 34 41 42 00 01 02",
    "13 E6 41 00 0F 02 01 00 00 00 05 12 34 C3 A9 00 01 02 EE",
    "07 E6 42 01 02 03 04",
    "04 C6 43 09",
    "06 E6 44 01 05 07",
};

}  // namespace velmora::test

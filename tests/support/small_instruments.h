// Small instruments that the tests write as templates: small enough to read line by line, so
// that a test can name the line a finding must be told on.
#pragma once

namespace kelvo_test {

// A 15-byte voice: F0 7D, a 10-character name (field 1), a waveform (field 2), a checksum, F7;
// and the request for it, which asks for the voice number. It checks clean. Its lines:
//  1 comment          8-9 @VALID of field 2    16 @LENGTH 15     23 .DUMPREQ
//  2 .LITERALS        10 .MESSAGES             17 0,CO (0xF0)    24 @LENGTH 5
//  3-4 literals       11-12 messages           18 1,CO           25 0,CO (0xF0)   28 3,CS
//  5 .FIELDS          13 .FILE                 19 2,A1 field 1   26 1,CO
//  6 field 1          14 15,SYN                20 12,HX field 2  27 2,HX prompt   29 4,CO (0xF7)
//  7 field 2          15 .RECORD               21 13,CS 22 14,CO (0xF7)
inline constexpr char small_instrument[] =
    "; A small instrument\n"
    ".LITERALS\n"
    "3,3,\"Voice name\"\n"
    "5,3,\"Waveform\"\n"
    ".FIELDS\n"
    "1,3,20,A,10,1\n"
    "2,5,20,D,1,2,0,0,3\n"
    "@VALID 6,40,0,0,\"Saw\",1,\"Square\",2,\"Triangle\"-\n"
    "3,\"Noise\"\n"
    ".MESSAGES\n"
    "1,\"Name of the voice\"\n"
    "2,\"Oscillator waveform\"\n"
    ".FILE\n"
    "15,SYN\n"
    ".RECORD\n"
    "@LENGTH 15\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,A1,10,1\n"
    "12,HX,1,2\n"
    "13,CS,1,0,2,12,0\n"
    "14,CO,1,247\n"
    ".DUMPREQ\n"
    "@LENGTH 5\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,HX,1,\"Voice number\",0,0\n"
    "3,CS,1,0,1,2,0\n"
    "4,CO,1,247\n";

// An instrument that sends its data as nibbles, and the frame of its bank (F0 7D 02, 4 slots of
// 8 bytes from byte 3, F7), without the slot's layout, which each test gives: 38 lines.
inline constexpr char nibble_instrument[] =
    "; A small instrument that sends its data as nibbles: F0 7D 01, a 2-character name, a level "
    "and\n"
    "; two switches in one data byte, a checksum of the data, F7; its bank F0 7D 02, 4 slots of "
    "the\n"
    "; single's bytes 3 to 9, F7.\n"
    ".LITERALS\n"
    "3,3,\"Name\"\n"
    "5,3,\"Level\"\n"
    "7,3,\"Chorus\"\n"
    "9,3,\"Mono\"\n"
    ".FIELDS\n"
    "1,3,20,A,2,1\n"
    "2,5,20,D,4,2,0,65409,127\n"
    "3,7,20,D,1,3,0,0,1\n"
    "4,9,20,D,1,4,0,0,1\n"
    ".MESSAGES\n"
    "1,\"Name, 2 characters\"\n"
    "2,\"Level, -127 to 127\"\n"
    "3,\"Chorus, 0 or 1\"\n"
    "4,\"Mono, 0 or 1\"\n"
    ".FILE\n"
    "13,SYX\n"
    ".RECORD\n"
    "@LENGTH 13\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,CO,1,1\n"
    "3,AN,2,1\n"
    "7,NR,1,2\n"
    "9,NR,1,3,0,0,1\n"
    "9,NR,1,4,7,1,16\n"
    "11,CN,1,0,3,10,0\n"
    "12,CO,1,247\n"
    ".BANK\n"
    "@LENGTH 36\n"
    "@SLOTS 4,3,8\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,CO,1,2\n"
    "35,CO,1,247\n";

}  // namespace kelvo_test

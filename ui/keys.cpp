// Alt-letters as the PC keyboard gives them: minus the letter key's scan code.
#include "ui/keys.h"

namespace key {

int alt_of(int letter)
{
    // Scan codes of A..Z on the PC keyboard.
    static const int scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (letter >= 'a' && letter <= 'z')
        return -scan[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z')
        return -scan[letter - 'A'];
    return 0;
}

}  // namespace key

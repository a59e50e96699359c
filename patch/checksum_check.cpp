/*
 * Recomputes each checksum entry over the image as it stands, writing nothing to it, and counts
 * the stored bytes that differ.
 */
#include "patch/checksum_check.h"

#include "patch/codec.h"
#include "patch/entry_bytes.h"
#include "patch/patch.h"

const char kP_checksum_wrong_text[] =
    "The patch's checksum is wrong; saving or sending it makes it right.";

int wrong_checksums(const patch_layout& layout, const uint8_t* image, int n)
{
    if (image == nullptr || layout.entries == nullptr)
        return 0;
    int wrong = 0;
    for (int i = 1; i <= layout.count; ++i) {
        const record_field_struct& e = layout.entries[i];
        if (!is_checksum(kind_of(e)) || !inside(e.ro, 1, n))
            continue;
        int sum = checksum_of(e, image, n);
        // The sum stays an int so that -1, given for a range reaching outside the image, is not
        // taken for 0xFF.
        if (sum >= 0 && image[e.ro] != static_cast<uint8_t>(sum))
            ++wrong;
    }
    return wrong;
}

int kP_wrong_checksums(const template_struct* tp)
{
    if (tp == nullptr)
        return 0;
    return wrong_checksums(record_layout(*tp), tp->patch_ptr, patch_module::image_limit(*tp));
}

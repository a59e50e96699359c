// Patches as values: decoding and encoding any patch of a template, and the editor's current
// patch taken out of the template record and put back.
#include "patch/patch_value.h"

#include <algorithm>
#include <cstring>

#include "patch/codec.h"

namespace {

// Fields are numbered from 1, so the extra slot keeps field number usable as an index: fcnt 3
// gives 4 slots. A negative count is taken as 0 and still gives one slot.
size_t field_slots(int16_t fcnt) { return static_cast<size_t>(std::max<int>(fcnt, 0)) + 1; }

// Values for every field of the layout: `values` itself when it holds them all, else a copy
// grown to them.
const field_value* enough_values(const patch_layout& layout, const std::vector<field_value>& values,
                                 std::vector<field_value>& grown)
{
    if (values.size() >= field_slots(layout.fcnt))
        return values.data();
    // The copy goes into the caller's vector because the returned pointer must outlive this call;
    // the caller's `values` is const and can't be grown itself.
    grown = values;
    grown.resize(field_slots(layout.fcnt), field_value{});
    return grown.data();
}

}  // namespace

patch_layout record_layout(const template_struct& tp) { return layout_with(tp, tp.rsa, tp.rcnt); }

patch_layout layout_with(const template_struct& tp, const record_field_struct* entries,
                         int16_t count)
{
    // A null array gets a count of 0, so loops over positions 1..count never index it.
    return patch_layout{entries, entries == nullptr ? int16_t{0} : count, tp.fsa,
                        tp.fsa == nullptr ? int16_t{0} : tp.fcnt};
}

std::vector<field_value> blank_values(const patch_layout& layout)
{
    return std::vector<field_value>(field_slots(layout.fcnt), field_value{});
}

void decode_patch(const patch_layout& layout, const uint8_t* image, int n,
                  std::vector<field_value>& values)
{
    // Grown only, never cleared or shortened: what the caller already holds for fields without an
    // entry has to survive the load.
    if (values.size() < field_slots(layout.fcnt))
        values.resize(field_slots(layout.fcnt), field_value{});
    patch_module::load_pass pass{layout, image, image == nullptr ? 0 : std::max(n, 0),
                                 values.data()};
    patch_module::loadpatch(pass);
}

void encode_patch(const patch_layout& layout, const std::vector<field_value>& values,
                  uint8_t* image, int n)
{
    // Must stay alive until storepatch returns, since the pass may point into it.
    std::vector<field_value> grown;
    patch_module::store_pass pass{layout, image, image == nullptr ? 0 : std::max(n, 0),
                                  enough_values(layout, values, grown)};
    patch_module::storepatch(pass);
}

void decode_patch(const template_struct& tp, patch_value& patch)
{
    decode_patch(record_layout(tp), patch.image.data(), static_cast<int>(patch.image.size()),
                 patch.values);
}

void encode_patch(const template_struct& tp, patch_value& patch)
{
    // The image keeps its size, so the caller must give it the wanted length beforehand.
    encode_patch(record_layout(tp), patch.values, patch.image.data(),
                 static_cast<int>(patch.image.size()));
}

patch_value current_patch(const template_struct& tp)
{
    patch_value patch;
    int n = patch_module::image_limit(tp);
    if (n > 0)
        patch.image.assign(tp.patch_ptr, tp.patch_ptr + n);
    // The fields are taken as they stand without packing them, so edits not yet stored in the
    // image show up in the values only.
    patch.values = patch_module::field_values_of(tp);
    return patch;
}

void set_current_patch(template_struct& tp, const patch_value& patch)
{
    if (tp.patch_ptr != nullptr) {
        // With a 300-byte image and a capacity of 256, 256 bytes are copied and patch_lng becomes
        // 256. An empty image sets patch_lng to 0.
        int n = std::min<int>(static_cast<int>(patch.image.size()), tp.patch_capacity);
        n = std::max(n, 0);
        if (n > 0)
            std::memcpy(tp.patch_ptr, patch.image.data(), static_cast<size_t>(n));
        tp.patch_lng = static_cast<int16_t>(n);
    }
    // Nothing is decoded here, so image and values must already agree.
    patch_module::put_field_values(tp, patch.values);
}

namespace patch_module {

std::vector<field_value> field_values_of(const template_struct& tp)
{
    std::vector<field_value> values(field_slots(tp.fsa == nullptr ? 0 : tp.fcnt), field_value{});
    for (size_t i = 0; tp.fsa != nullptr && i < values.size(); ++i) {
        values[i].fnum = tp.fsa[i].fnum;
        std::memcpy(values[i].falp, tp.fsa[i].falp, sizeof values[i].falp);
    }
    return values;
}

void put_field_values(template_struct& tp, const std::vector<field_value>& values)
{
    if (tp.fsa == nullptr)
        return;
    // The shorter side sets the count: 3 values for fcnt 5 write positions 0 to 2, and fields 3 to
    // 5 keep theirs.
    size_t n = std::min(values.size(), field_slots(tp.fcnt));
    for (size_t i = 0; i < n; ++i) {
        tp.fsa[i].fnum = values[i].fnum;
        std::memcpy(tp.fsa[i].falp, values[i].falp, sizeof tp.fsa[i].falp);
    }
}

}  // namespace patch_module

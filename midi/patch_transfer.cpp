// A patch to and from the instrument: packed or unpacked by the patch module, moved by the
// System Exclusive transfer.
#include <cstring>
#include <vector>

#include "midi/midi.h"
#include "midi/reply_constants.h"
#include "midi/sysex.h"
#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"
#include "patch/patch.h"
#include "protocol/midi_bytes.h"

namespace {

template_struct* template_ptr = nullptr;

// The bytes of the image that exist: never more than were allocated for it.
int16_t image_length(const template_struct* tp)
{
    if (!tp->patch_ptr || tp->patch_lng <= 0 || tp->patch_capacity <= 0)
        return 0;
    return tp->patch_lng < tp->patch_capacity ? tp->patch_lng : tp->patch_capacity;
}

}  // namespace

// The image's closing 0xF7 is its frame, not its contents: a reply that runs on past it is the
// patch grown too long, refused as incomplete, not another message.
std::vector<int16_t> reply_constants(const record_field_struct* entries, int count,
                                     uint16_t capacity)
{
    std::vector<int16_t> constant(capacity, -1);
    for (int i = 1; entries != nullptr && i <= count; ++i) {
        const record_field_struct& e = entries[i];
        uint8_t byte = static_cast<uint8_t>(constant_byte(e));
        if (kind_of(e) == entry_kind::constant && inside(e.ro, 1, capacity) &&
            byte != midi::sysex_end)
            constant[static_cast<size_t>(e.ro)] = byte;
    }
    return constant;
}

int kM_transmit_patch(template_struct* tp)
{
    if (!tp)
        return 0;
    template_ptr = tp;
    kP_copy_screen_to_patch(template_ptr);
    return send_sysex(template_ptr->MIDI_interrupt_address, template_ptr->patch_ptr,
                      image_length(template_ptr));
}

// The reply is collected apart and only a complete one replaces the image, so that a failed
// receive leaves the image, its length and the fields exactly as they were. The room for it
// is what the image was allocated with, which an earlier shorter reply does not shrink.
int kM_receive_patch(template_struct* tp)
{
    if (!tp)
        return 0;
    template_ptr = tp;
    uint16_t capacity =
        template_ptr->patch_capacity > 0 ? static_cast<uint16_t>(template_ptr->patch_capacity) : 0;
    std::vector<uint8_t> reply(capacity);
    std::vector<int16_t> constant =
        reply_constants(template_ptr->rsa, template_ptr->rcnt, capacity);
    int16_t received = 0;
    int16_t request_length = template_ptr->dump_req_ptr ? template_ptr->dump_req_lng : 0;
    if (!dump_req(template_ptr->MIDI_interrupt_address, template_ptr->dump_req_ptr, request_length,
                  reply.data(), capacity, &received, constant.data(),
                  static_cast<int>(constant.size())))
        return 0;
    if (!template_ptr->patch_ptr) {
        kM_set_failure(kM_incomplete);
        return 0;
    }
    std::memcpy(template_ptr->patch_ptr, reply.data(), static_cast<size_t>(received));
    template_ptr->patch_lng = received;
    kP_copy_patch_to_screen(template_ptr);
    return 1;
}

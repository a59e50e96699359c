// A patch to and from the instrument: packed or unpacked by the patch module, moved by the
// System Exclusive transfer.
#include <cstring>
#include <vector>

#include "midi/midi.h"
#include "midi/sysex.h"
#include "patch/patch.h"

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
    int16_t received = 0;
    int16_t request_length = template_ptr->dump_req_ptr ? template_ptr->dump_req_lng : 0;
    if (!dump_req(template_ptr->MIDI_interrupt_address, template_ptr->dump_req_ptr, request_length,
                  reply.data(), capacity, &received))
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

// The built-in instrument's MIDI IN, built to the shipped templates. The input is a list of
// steps: raw bytes, a dump request composed for a template with values from the input, a
// patch sent back after some of its bytes were changed, or a pause. Whatever comes, the
// instrument answers a request that one of its templates makes with one patch that fits that
// template, stays quiet after one that none makes, and gives back a patch it was sent for the
// request that the patch's own bytes name.
//
// max_len: 512 (a handful of steps; every step costs a patch of the bank)
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "instrument/dump_request_match.h"
#include "instrument/patch_bank.h"
#include "instrument/patch_key.h"
#include "instrument/virtual_instrument.h"

namespace {

using fuzz::check;
using instrument::compose_dump_request;
using instrument::fit_patch;
using instrument::InstrumentTemplate;
using instrument::match_dump_request;
using bytes = std::vector<uint8_t>;

constexpr uint64_t byte_us = 320;  // one byte on the wire

struct session {
    instrument::VirtualInstrument& synth;
    std::vector<const InstrumentTemplate*> templates;
    uint64_t now = 0;
    // The last request a template answered, and its answer.
    const InstrumentTemplate* asked = nullptr;
    bytes request;
    bytes answer;

    void send(const bytes& message)
    {
        for (uint8_t b : message) {
            now += byte_us;
            synth.deliver(b, now);
        }
    }
    // Everything the instrument has on its way out, whenever it was due; the System Exclusive
    // messages among it.
    std::vector<bytes> drain()
    {
        std::vector<bytes> exclusives;
        bytes current;
        bool inside = false;
        uint8_t b;
        while (synth.take(UINT64_MAX / 2, b)) {
            if (b == 0xF0) {
                inside = true;
                current.assign(1, b);
            } else if (inside && b < 0xF8) {
                current.push_back(b);
                if (b == 0xF7 || b >= 0x80) {
                    check(b == 0xF7);  // nothing else ever stands inside a patch it sends
                    exclusives.push_back(current);
                    inside = false;
                }
            }
        }
        check(!inside);
        return exclusives;
    }
    // A request among raw bytes that a template answered is the one a patch sent back is
    // kept for now.
    void forget_if_answered()
    {
        if (!drain().empty())
            asked = nullptr;
    }
    // The template whose request this is: the first in order that makes it.
    const InstrumentTemplate* maker(const bytes& message) const
    {
        for (const InstrumentTemplate* t : templates) {
            instrument::BankKey key;
            if (match_dump_request(t->record, message.data(), static_cast<int>(message.size()),
                                   key))
                return t;
        }
        return nullptr;
    }
    int fitting(const bytes& patch) const
    {
        int n = 0;
        for (const InstrumentTemplate* t : templates)
            n += fit_patch(t->record, patch.data(), static_cast<int>(patch.size())) ==
                 instrument::PatchFit::good;
        return n;
    }
};

// Offsets of the image that nothing of the template fixes: no constant or checksum, no byte a
// request entry stands at, not the first or the last. They follow from the template alone, so
// each template's are worked out once.
std::vector<int> work_out_free_offsets(const template_struct& r)
{
    const int n = std::max<int>(r.patch_lng, 0);
    std::vector<bool> fixed(static_cast<size_t>(n), false);
    auto fix = [&](int off) {
        if (off >= 0 && off < n)
            fixed[static_cast<size_t>(off)] = true;
    };
    fix(0);
    fix(n - 1);
    for (int i = 1; i <= r.rcnt; ++i) {
        const record_field_struct& e = r.rsa[i];
        if ((e.rt[0] == 'C' && (e.rt[1] == 'O' || e.rt[1] == 'S')))
            fix(e.ro);
    }
    for (int i = 1; i <= r.dcnt; ++i)
        for (int k = 0; k < 2; ++k)
            fix(r.dsa[i].dof + k);
    std::vector<int> out;
    for (int off = 0; off < n; ++off)
        if (!fixed[static_cast<size_t>(off)])
            out.push_back(off);
    return out;
}

const std::vector<int>& free_offsets(const InstrumentTemplate* t)
{
    static std::map<const InstrumentTemplate*, std::vector<int>> known;
    auto at = known.find(t);
    if (at == known.end())
        at = known.emplace(t, work_out_free_offsets(t->record)).first;
    return at->second;
}

void ask(session& s, fuzz::reader& in)
{
    const InstrumentTemplate* t = s.templates[in.byte() % s.templates.size()];
    const template_struct& r = t->record;
    if (r.dump_req_ptr == nullptr || r.dump_req_lng <= 0)
        return;
    instrument::BankKey key;
    for (int i = 0; i < instrument::prompted_entries(r); ++i) {
        uint8_t how = in.byte();
        key.push_back(how < 200 ? static_cast<int16_t>(how & 0x1F) : in.word());
    }
    bytes message(r.dump_req_ptr, r.dump_req_ptr + r.dump_req_lng);
    compose_dump_request(r, key, true, message.data(), r.dump_req_lng);
    s.drain();
    s.send(message);
    std::vector<bytes> replies = s.drain();
    // A value that makes a byte of 0x80 or more is no longer one message on the cable.
    for (size_t i = 1; i + 1 < message.size(); ++i)
        if (message[i] >= 0x80)
            return;
    const InstrumentTemplate* expected = s.maker(message);
    if (expected == nullptr) {
        check(replies.empty());
        return;
    }
    check(replies.size() == 1);
    const bytes& patch = replies[0];
    check(fit_patch(expected->record, patch.data(), static_cast<int>(patch.size())) ==
          instrument::PatchFit::good);
    s.asked = expected;
    s.request = message;
    s.answer = patch;
}

void send_back(session& s, fuzz::reader& in)
{
    if (s.asked == nullptr)
        return;
    const template_struct& r = s.asked->record;
    bytes patch = s.answer;
    const std::vector<int>& offsets = free_offsets(s.asked);
    int changes = in.byte() % 5;
    for (int i = 0; i < changes && !offsets.empty(); ++i) {
        int off = offsets[in.word() % offsets.size()];
        patch[static_cast<size_t>(off)] = in.byte() & 0x7F;
    }
    instrument::write_checksums(r, patch.data(), static_cast<int>(patch.size()));
    s.drain();
    s.send(patch);
    // Taken as a patch of its own template only, it is what the request that its own bytes
    // name brings back (where they do not say, the request it answered).
    const int n = static_cast<int>(patch.size());
    if (s.fitting(patch) != 1 || fit_patch(r, patch.data(), n) != instrument::PatchFit::good)
        return;
    check(s.drain().empty());
    instrument::BankKey asked;
    check(match_dump_request(r, s.request.data(), static_cast<int>(s.request.size()), asked));
    instrument::BankKey key = instrument::patch_key(r, patch.data(), n, asked);
    bytes request(r.dump_req_ptr, r.dump_req_ptr + r.dump_req_lng);
    compose_dump_request(r, key, true, request.data(), r.dump_req_lng);
    for (size_t i = 1; i + 1 < request.size(); ++i)
        if (request[i] >= 0x80)
            return;
    instrument::BankKey named;
    if (s.maker(request) != s.asked ||
        !match_dump_request(r, request.data(), r.dump_req_lng, named) || named != key)
        return;
    s.send(request);
    std::vector<bytes> replies = s.drain();
    check(replies.size() == 1 && replies[0] == patch);
    s.request = request;
    s.answer = patch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static instrument::VirtualInstrument synth(KELVO_TEMPLATES_DIR);
    static const std::vector<const InstrumentTemplate*> templates = [] {
        std::vector<const InstrumentTemplate*> all;
        for (const std::string& name : synth.template_names())
            all.push_back(synth.find(name));
        return all;
    }();
    session s{synth, templates, 0, nullptr, {}, {}};
    check(!s.templates.empty());

    fuzz::reader in{data, size};
    while (in.size > 0) {
        switch (in.byte() % 4) {
        case 0: {
            bytes raw;
            for (int n = in.byte() % 64 + 1; n > 0 && in.size > 0; --n)
                raw.push_back(in.byte());
            s.send(raw);
            s.forget_if_answered();
            break;
        }
        case 1: ask(s, in); break;
        case 2: send_back(s, in); break;
        default:
            s.now += static_cast<uint64_t>(in.byte()) * 1000;
            s.forget_if_answered();
            break;
        }
    }
    // Every input starts with the instrument as it started, and gives back what it took.
    synth.clear_memory();
    return 0;
}

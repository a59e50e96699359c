#include "instrument/patch_bank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "instrument/dump_request_match.h"
#include "instrument/patch_key.h"
#include "patch/codec.h"
#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"
#include "patch/sysex_arith.h"

namespace instrument {

namespace {

// Rounds of new values for fields whose bytes came out above 7 bits before they are masked.
constexpr int reroll_rounds = 4;

// splitmix64: small, fast and the same on every machine.
struct Generator {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

uint64_t seed_of(const std::string& name, const BankKey& key)
{
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 0x100000001B3ull; };
    for (char c : name)
        mix(static_cast<uint8_t>(c));
    for (int16_t v : key) {
        mix(static_cast<uint8_t>(v & 0xFF));
        mix(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return h;
}

// A field line without a range gives 0..0; such a field takes what its width shows.
int16_t pick_value(const screen_field_struct& f, Generator& g)
{
    const valid_struct* list = f.fv;
    if (list != nullptr && list->vn > 0 && list->vv != nullptr)
        return list->vv[g.below(list->vn)];
    int lo = std::min(f.fmn, f.fmx);
    int hi = std::max(f.fmn, f.fmx);
    if (lo == 0 && hi == 0)
        hi = f.fl == 1 ? 9 : f.fl == 2 ? 99 : 127;
    return static_cast<int16_t>(lo + g.below(hi - lo + 1));
}

// The patch's name tells which patch of the bank it is: the last prompted value is the patch
// number in every request that has one.
void put_name(const screen_field_struct& f, field_value& v, const BankKey& key)
{
    int n = std::clamp<int>(f.fl, 0, max_field_length);
    int number = key.empty() ? 0 : key.back();
    char text[64];
    if (n >= 9)
        std::snprintf(text, sizeof text, "VOICE %03d", number);
    else
        std::snprintf(text, sizeof text, "V%03d", number);
    std::memset(v.falp, ' ', static_cast<size_t>(n));
    size_t used = std::min(std::strlen(text), static_cast<size_t>(n));
    std::memcpy(v.falp, text, used);
    v.falp[n] = '\0';
}

const screen_field_struct* field_of(const template_struct& r, int16_t number)
{
    if (r.fsa == nullptr || number < 1 || number > r.fcnt)
        return nullptr;
    return &r.fsa[number];
}

// Image bytes that a constant or checksum entry writes: those stand as the template has them.
std::set<int> fixed_offsets(const template_struct& r)
{
    std::set<int> fixed;
    for (int i = 1; i <= r.rcnt; ++i) {
        entry_kind k = kind_of(r.rsa[i]);
        if (k == entry_kind::constant || is_checksum(k))
            fixed.insert(r.rsa[i].ro);
    }
    return fixed;
}

// The fields whose numbers put a byte above 7 bits inside the message.
std::set<int16_t> fields_out_of_range(const template_struct& r, const uint8_t* image, int n,
                                      const std::set<int>& fixed)
{
    std::set<int16_t> bad;
    for (int i = 1; i <= r.rcnt; ++i) {
        const record_field_struct& e = r.rsa[i];
        int width = number_width(kind_of(e));
        if (width == 0 || !inside(e.ro, width, n))
            continue;
        for (int off = e.ro; off < e.ro + width; ++off)
            if (off > 0 && off < n - 1 && image[off] > 0x7F && fixed.count(off) == 0)
                bad.insert(field_number(e));
    }
    return bad;
}

// A dump names its patch the way the request asked for it: device, channel, memory and number
// stand at the same offsets in both. Where a request entry and a number of the patch share an
// offset, the patch carries the asked-for value (a prompted value as the user gave it, a
// constant as it is); where the layout leaves the byte to the instrument, it is the request's.
struct RequestEcho {
    std::vector<std::pair<int, uint8_t>> bytes;  // uncovered offsets and their bytes
};

RequestEcho put_request_values(const template_struct& r, patch_value& patch, const BankKey& key,
                               int n)
{
    RequestEcho echo;
    if (r.dsa == nullptr || r.dump_req_lng <= 0)
        return echo;
    std::vector<uint8_t> request(static_cast<size_t>(r.dump_req_lng), 0);
    compose_dump_request(r, key, true, request.data(), r.dump_req_lng);
    std::set<int> covered = covered_offsets(r);
    size_t k = 0;
    for (int d = 1; d <= r.dcnt; ++d) {
        const dump_req_struct& de = r.dsa[d];
        bool constant = kind_of(de) == entry_kind::constant;
        bool prompted = is_prompted(de);
        int16_t asked = prompted && k < key.size() ? key[k] : 0;
        k += prompted ? 1 : 0;
        // A field that carries the answer in the reply holds the value asked for.
        const int16_t carrier = prompted ? answer_field(de) : 0;
        if (carrier > 0 && field_of(r, carrier) != nullptr)
            patch.values[static_cast<size_t>(carrier)].fnum = asked;
        if (carrier > 0)
            continue;
        int width = constant ? 1 : number_width(kind_of(de));
        if (width == 0 || de.dof < 1 || de.dof + width > std::min(n - 1, r.dump_req_lng - 1))
            continue;
        for (int i = 1; i <= r.rcnt; ++i) {
            const record_field_struct& e = r.rsa[i];
            if (!is_number(kind_of(e)) || e.ro != de.dof)
                continue;
            const screen_field_struct* f = field_of(r, field_number(e));
            int16_t value = asked;
            if (!prompted) {
                int16_t sent = static_cast<int16_t>(constant_byte(de) & 0xFF);
                value = sysex::unadjust_value(sent, adjustment_code(e), adjustment_operand(e));
            }
            bool ranged = f != nullptr && (f->fmn != 0 || f->fmx != 0);
            if (f != nullptr && (!ranged || (value >= f->fmn && value <= f->fmx)))
                patch.values[static_cast<size_t>(field_number(e))].fnum = value;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t b = request[static_cast<size_t>(de.dof + x)];
            if (covered.count(de.dof + x) == 0 && b < 0x80)
                echo.bytes.push_back({de.dof + x, b});
        }
    }
    return echo;
}

void store(const template_struct& r, patch_value& patch)
{
    std::fill(patch.image.begin(), patch.image.end(), uint8_t{0});
    encode_patch(r, patch);
}

}  // namespace

std::vector<uint8_t> generate_patch(const InstrumentTemplate& t, const BankKey& key)
{
    const template_struct& r = t.record;
    int n = std::min<int>(r.patch_lng, r.patch_capacity);
    if (r.patch_ptr == nullptr || n <= 0)
        return {};
    patch_value patch{std::vector<uint8_t>(static_cast<size_t>(n), 0),
                      blank_values(record_layout(r))};
    Generator g{seed_of(t.name, key)};
    for (int f = 1; r.fsa != nullptr && f <= r.fcnt; ++f) {
        field_value& v = patch.values[static_cast<size_t>(f)];
        put_name(r.fsa[f], v, key);
        v.fnum = pick_value(r.fsa[f], g);
    }
    RequestEcho echo = put_request_values(r, patch, key, n);
    store(r, patch);
    // A range or an adjustment in the template can make a number that no 7-bit byte holds;
    // such fields draw again, and what still does not fit is cut to 7 bits.
    std::set<int> fixed = fixed_offsets(r);
    for (int round = 0; round < reroll_rounds; ++round) {
        std::set<int16_t> bad = fields_out_of_range(r, patch.image.data(), n, fixed);
        if (bad.empty())
            break;
        for (int16_t f : bad)
            if (const screen_field_struct* field = field_of(r, f))
                patch.values[static_cast<size_t>(f)].fnum =
                    round + 1 < reroll_rounds ? pick_value(*field, g) : field->fmn;
        store(r, patch);
    }
    std::vector<uint8_t> bytes = std::move(patch.image);
    for (int off = 1; off < n - 1; ++off)
        if (fixed.count(off) == 0)
            bytes[static_cast<size_t>(off)] &= 0x7F;
    for (const auto& [off, b] : echo.bytes)
        bytes[static_cast<size_t>(off)] = b;
    write_checksums(r, bytes.data(), n);
    return bytes;
}

void write_checksums(const template_struct& t, uint8_t* buf, int n)
{
    for (int i = 1; t.rsa != nullptr && i <= t.rcnt; ++i) {
        const record_field_struct& e = t.rsa[i];
        if (is_checksum(kind_of(e)))
            put_checksum(buf, n, e.ro, e);
    }
}

PatchFit fit_patch(const template_struct& t, const uint8_t* msg, int n)
{
    if (t.rsa == nullptr || t.patch_lng <= 0 || n != t.patch_lng)
        return PatchFit::none;
    bool constant_seen = false;
    for (int i = 1; i <= t.rcnt; ++i) {
        const record_field_struct& e = t.rsa[i];
        if (kind_of(e) != entry_kind::constant || !inside(e.ro, 1, n))
            continue;
        if (msg[e.ro] != static_cast<uint8_t>(constant_byte(e)))
            return PatchFit::none;
        constant_seen = true;
    }
    if (!constant_seen)
        return PatchFit::none;
    for (int i = 1; i <= t.rcnt; ++i) {
        const record_field_struct& e = t.rsa[i];
        if (!is_checksum(kind_of(e)) || !inside(e.ro, 1, n))
            continue;
        int sum = checksum_of(e, msg, n);
        if (sum >= 0 && msg[e.ro] != static_cast<uint8_t>(sum))
            return PatchFit::bad_checksum;
    }
    return PatchFit::good;
}

}  // namespace instrument

// A template_struct built by hand for the codec tests: fields, layout entries, dump request
// entries and an image, all owned by the record's holder.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "template/template_struct.h"

// The record numbers its entries from 1, so slot 0 of fields, layout and requests is a spare. t
// holds raw pointers into these vectors: moving the holder keeps them valid, but a copy's t points
// into the source until sync() runs on the copy.
struct hand_template {
    template_struct t{};
    std::vector<screen_field_struct> fields;
    std::vector<record_field_struct> layout;
    std::vector<dump_req_struct> requests;
    std::vector<std::string> prompts;
    std::vector<uint8_t> image;
    std::vector<uint8_t> request;

    // The image starts as zeros and every field as type 'D'. With image_bytes 0 the record has no
    // image at all.
    explicit hand_template(int image_bytes, int field_count = 4)
        : fields(field_count + 1), layout(1), requests(1), image(image_bytes)
    {
        for (auto& f : fields) {
            f = screen_field_struct{};
            f.ft = 'D';
        }
        std::strcpy(t.patch_file_name, "*NONE");
        std::strcpy(t.template_file_name, "*NONE");
        sync();
    }

    screen_field_struct& field(int n) { return fields.at(n); }
    void text_field(int n, int length)
    {
        fields.at(n).ft = 'A';
        fields.at(n).fl = static_cast<int16_t>(length);
    }

    // rt needs at least two characters, since exactly two are copied. Numbers are narrowed to 16
    // bits without a check.
    void entry(int ro, const char* rt, int rl, int rd1, int rd2 = 0, int rd3 = 0, int rd4 = 0)
    {
        record_field_struct r{};
        r.ro = static_cast<int16_t>(ro);
        std::memcpy(r.rt, rt, 2);
        r.rt[2] = '\0';
        r.rl = static_cast<int16_t>(rl);
        r.rd1 = static_cast<int16_t>(rd1);
        r.rd2 = static_cast<int16_t>(rd2);
        r.rd3 = static_cast<int16_t>(rd3);
        r.rd4 = static_cast<int16_t>(rd4);
        layout.push_back(r);
        sync();
    }

    // A dump request entry; a prompt makes it a prompted one.
    void req(int dof, const char* dt, int dl, int dnum, const char* prompt = nullptr, int dd1 = 0,
             int dd2 = 0, int dd3 = 0, int dd4 = 0)
    {
        dump_req_struct d{};
        d.dof = static_cast<int16_t>(dof);
        std::memcpy(d.dt, dt, 2);
        d.dt[2] = '\0';
        d.dl = static_cast<int16_t>(dl);
        d.dnum = static_cast<int16_t>(dnum);
        d.dd1 = static_cast<int16_t>(dd1);
        d.dd2 = static_cast<int16_t>(dd2);
        d.dd3 = static_cast<int16_t>(dd3);
        d.dd4 = static_cast<int16_t>(dd4);
        // The three vectors grow together, so prompts[i] and has_prompt[i] belong to requests[i +
        // 1].
        requests.push_back(d);
        prompts.push_back(prompt ? prompt : "");
        has_prompt.push_back(prompt != nullptr);
        sync();
    }
    // The 0xEE filler makes bytes that composing left alone visible. Earlier contents are
    // discarded.
    void request_length(int n)
    {
        request.assign(n, 0xEE);
        sync();
    }

    // Writes in place and never grows the image, so no sync() is needed. A byte past the end
    // throws.
    void set_image(std::initializer_list<int> bytes, int at = 0)
    {
        for (int b : bytes)
            image.at(at++) = static_cast<uint8_t>(b);
    }

    // Points the record at the vectors again after any of them grew.
    void sync()
    {
        // Counts leave out the spare slot.
        t.fsa = fields.data();
        t.fcnt = static_cast<int16_t>(fields.size() - 1);
        t.rsa = layout.data();
        t.rcnt = static_cast<int16_t>(layout.size() - 1);
        // Every prompt is pointed at again, not just the newest, because growing the vector can
        // move short strings' characters. has_prompt keeps an empty prompt distinct from none.
        for (size_t i = 0; i < prompts.size(); ++i)
            requests[i + 1].dp = has_prompt[i] ? prompts[i].data() : nullptr;
        t.dsa = requests.data();
        t.dcnt = static_cast<int16_t>(requests.size() - 1);
        // An empty vector's data() need not be null, so null is set explicitly. The length goes
        // back to the full image size, so a patch_lng set by hand is lost at the next entry(),
        // req() or request_length().
        t.patch_ptr = image.empty() ? nullptr : image.data();
        t.patch_lng = static_cast<int16_t>(image.size());
        t.patch_capacity = static_cast<int16_t>(image.size());
        t.dump_req_ptr = request.empty() ? nullptr : request.data();
        t.dump_req_lng = static_cast<int16_t>(request.size());
    }

private:
    std::vector<bool> has_prompt;
};

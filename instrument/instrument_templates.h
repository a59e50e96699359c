// The templates the virtual instrument is built to: every template file in its directory,
// loaded with the editor's own loader and no screen output, each with its bank of patches.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "template/template_struct.h"

namespace instrument {

// The values of a dump request's prompted entries, in entry order: which patch of the bank.
using BankKey = std::vector<int16_t>;

struct InstrumentTemplate {
    std::string name;  // the file name as the loader completed it, e.g. DX7.TEM
    template_struct record{};
    // Patches received from the editor, by the request they answer.
    std::map<BankKey, std::vector<uint8_t>> kept;
    // Patches of the bank as they were generated: a patch follows from the templates and its
    // key alone, so one asked for again is not built anew. It is no memory of the instrument
    // and outlives a clear.
    std::map<BankKey, std::vector<uint8_t>> generated;
    // The template's bank as the instrument's memory holds it, laid out as the bank's first
    // form (the bank message, or the run of singles with their store messages); empty until a
    // bank request or a bank needs it.
    std::vector<uint8_t> bank;
    // The key of the last request answered: what a received patch does not say of itself
    // (a voice number that only its name shows) is taken from it.
    bool asked = false;
    BankKey last_key;

    InstrumentTemplate() = default;
    InstrumentTemplate(const InstrumentTemplate&) = delete;
    InstrumentTemplate& operator=(const InstrumentTemplate&) = delete;
    ~InstrumentTemplate();
};

using InstrumentTemplates = std::vector<std::unique_ptr<InstrumentTemplate>>;

// Loads every file of `directory` whose name ends in .TEM (any case) and fits the loader's
// 19-character names, in name order, after the templates already in `out`: a name that is
// there already or in `refused` (ignoring case) is passed over. Files that do not load are
// left out and named in `refused`. Returns false when the directory cannot be read.
bool load_instrument_templates(const std::string& directory, InstrumentTemplates& out,
                               std::vector<std::string>& refused);

}  // namespace instrument

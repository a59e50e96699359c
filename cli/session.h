// What every subcommand does first: the kit on its in-memory backend (the screen module paints
// and takes keys through it, and nothing of the terminal starts), a template loaded by the
// program's loader and a patch file read by the patch module, with their failures told on
// standard error as "kelvo: NAME: text".
#pragma once

#include <string>

#include "template/template_struct.h"
#include "ui/headless.h"

namespace cli {

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // TEMPLATE: the file of that path, or else a name as the editor's template command finds
    // it (the working folder, then the shipped templates; the extension .TEM when it has
    // none), where the path is not there or, for a name without folders, is no regular file.
    // False, the loader's reason and the system's told, when it does not load.
    bool load_template(const std::string& name);
    // Reads PATCH (a host path, taken as it stands; "-" standard input) into the image and
    // the fields.
    bool open_patch(const std::string& path);
    // Packs the fields with their checksums and saves the image over `path` with the
    // program's save, which replaces a file only once the new one is complete; "-" writes it
    // to standard output.
    bool save_patch(const std::string& path);
    // Whether a patch can be saved at `path` (its folder is there, and it names no folder or
    // other file that is not a regular one), said on standard error when not: a receive asks
    // this before the transfer, so that no reply is fetched only to be lost.
    static bool can_name(const std::string& path);
    // Whether load_template found its template by name rather than as the file of that path.
    bool template_by_name() const { return template_by_name_; }

    // Takes the keys the screen left unread (the kit reads ahead of the backend's script)
    // and says how many there were.
    int drain_keys();

    template_struct& record() { return record_; }
    ui::HeadlessBackend& kit() { return kit_; }

private:
    ui::HeadlessBackend kit_;
    template_struct record_{};
    bool template_by_name_ = false;
};

// "kelvo: text" on standard error.
void complain(const std::string& text);

// A name as the headline shows it: the file's own name, without its folders, completed and
// upper-cased as the editor completes a typed name, and cut to what the record holds.
void headline_name(char (&field)[name_size], const std::string& path, const char* extension);

// Code page 437 text (a template's, the record's) in UTF-8.
std::string utf8(const char* cp437);

}  // namespace cli

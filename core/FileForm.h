// The form a firmware file is read in, Intel HEX text or a raw image, and the rule that keeps
// a file from being read in a form its maker did not mean: HEX text read as raw bytes would
// be flashed as the text itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fwu {

enum class FileForm { kHex, kBin };

// "hex", "bin": the spelling of the trusted comment's format: word.
std::string_view FileFormName(FileForm form);

// Whether `bytes` are Intel HEX text: one record or more (':', then the hex digits of as many
// bytes as the record's byte count says, at least 5), every line up to an end-of-file record
// or up to the end of the bytes (a file cut short is still HEX text). Empty lines and spaces
// at a line's end do not count; any other line makes it no HEX text.
bool IsHexText(std::string_view bytes);

// Why the file `name` (with these `bytes`) may not be read in `form`, or empty when it may.
// `signedForm` is the format: word of its good signature: when given, it alone decides.
// Without it, HEX text is never read as a raw image.
std::string FormRefusal(const std::string& name, FileForm form,
                        std::optional<FileForm> signedForm, std::string_view bytes);

}  // namespace fwu

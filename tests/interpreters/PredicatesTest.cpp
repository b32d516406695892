#include "interpreters/Fixtures.h"

#include <gmock/gmock.h>

namespace {

// Copied by a static initialiser, as a program may do.
const std::pair<std::string, InterpreterPredicate> kPredicates[] = {
    {"composite", IsCompositeFileInterpreter},     {"mail", IsEmailRepositoryInterpreter},
    {"mailtext", IsEmailTextConverterInterpreter}, {"ocr", IsOcrFormatInterpreter},
    {"image", IsImagePreviewInterpreter},          {"pdf", IsPdfPreviewInterpreter},
    {"text", IsTextExtractorInterpreter},
};

TEST(Predicates, TellTheKindFromTypePreviewAndIFilterFlag)
{
    const struct {
        const wchar_t* type;
        const wchar_t* preview;
        bool useISFilter;
        std::vector<std::string> kinds;
    } cases[] = {
        {L"compositefile emailrepository", L"", false, {"composite", "mail"}},
        {L"compositefile emailrepository textconverter", L"", true, {"text"}},
        {L"emailrepository,textconverter", L"", false, {"mail", "mailtext", "text"}},
        {L"textconverter", L"pdf", false, {"pdf", "text"}},
        {L"textinterpreter", L"pdf ", false, {"text"}},
        {L"ifilter", L"PDF", false, {"text"}},
        {L"ocrformat", L"image", true, {"ocr", "image", "text"}},
        {L"CompositeFile defaultinterpreter", L"", false, {}},
    };
    for (const auto& [type, preview, useISFilter, kinds] : cases) {
        const InterpreterPtr interpreter = Make({.type = type});
        interpreter->SetPreview(preview);
        interpreter->SetUseISFilter(useISFilter);

        std::vector<std::string> found;
        for (const auto& [kind, isOfKind] : kPredicates) {
            if (isOfKind(interpreter)) {
                found.push_back(kind);
            }
        }
        EXPECT_EQ(found, kinds) << type;
    }
}

} // namespace

/*
 * Reads a synthesis reply field by field, so that a bad field costs only itself.
 */
#include "ai/brief/synthesisoutput.h"

namespace quillora {
namespace {

// A missing key and a failed decode both end in the fallback. Callers must name T, since the {}
// they pass gives nothing to deduce it from.
template <typename T>
T fieldOr(const nlohmann::json &object, const char *key, T fallback)
{
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    auto decoded = JsonCodec<T>::fromJson(*found);
    return decoded ? std::move(*decoded) : fallback;
}

} // namespace

void from_json(const nlohmann::json &json, SynthesisOutput &output)
{
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, std::string("expected a JSON object, found ") + json.type_name(),
                                                 &json);
    output.overview = fieldOr<QString>(json, "overview", {});
    output.topicMap = fieldOr<QStringList>(json, "topicMap", {});
    output.readingList = fieldOr<QStringList>(json, "readingList", {});
    const auto draft = json.find("draftNote");
    // Clears any draft already in the output passed in; after that only a JSON string sets one, so
    // null or a number leaves none.
    output.draftNote.reset();
    if (draft != json.end() && draft->is_string())
        output.draftNote = QString::fromStdString(draft->get_ref<const std::string &>());
    output.flashcards = fieldOr<std::vector<Flashcard>>(json, "flashcards", {});
    output.followUpQuestions = fieldOr<QStringList>(json, "followUpQuestions", {});
}

} // namespace quillora

#pragma once

#include <QString>

#include <type_traits>
#include <variant>

namespace quillora {

// The user's text for a failure that is either an area's own error, an enum whose
// `description` overload stands beside it, or an error that describes itself (a
// store or export error).
template <typename... Errors>
QString describeFailure(const std::variant<Errors...> &failure)
{
    return std::visit(
        [](const auto &error) -> QString {
            if constexpr (std::is_enum_v<std::decay_t<decltype(error)>>)
                return description(error);
            else
                return error.description();
        },
        failure);
}

} // namespace quillora

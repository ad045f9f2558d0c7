#pragma once

// The name of a data member as the source spells it, worked out by the compiler, so that a table
// that refers to a control by its member also has the control's name without writing it twice.

#include <cstddef>
#include <string_view>

namespace tolvane {

// memberName<&TForm1::LeInput>() is "LeInput". The compilers spell a function template's arguments
// out in its signature, "... [with auto member = &TForm1::LeInput; ...]" (GCC) or
// "... [member = &tolvane::TForm1::LeInput]" (Clang); the name is what follows the last "::". A
// signature of another shape does not compile, rather than give a wrong name.
template <auto member>
consteval std::string_view memberName() {
    const std::string_view signature = __PRETTY_FUNCTION__;
    const std::size_t argument = signature.find("member = &");
    if (argument == std::string_view::npos)
        throw "the compiler spells template arguments otherwise";
    const std::size_t end = signature.find_first_of(";]", argument);
    const std::size_t start = signature.rfind("::", end);
    if (end == std::string_view::npos || start == std::string_view::npos || start < argument)
        throw "the compiler spells template arguments otherwise";
    return signature.substr(start + 2, end - start - 2);
}

namespace detail {
struct MemberNameProbe {
    int LeInput;
};
static_assert(memberName<&MemberNameProbe::LeInput>() == "LeInput");
}  // namespace detail

}  // namespace tolvane

#pragma once

// Reading XML with tinyxml2: entities replaced, white space kept.

#include <tinyxml2.h>

#include <cstddef>
#include <string>
#include <string_view>

/// Parses the text up to its first NUL. Every reader goes through here, because this also refuses the two
/// kinds of text that cost the parser quadratic time: a flood of attributes and a flood of unfinished
/// references.
tinyxml2::XMLError ParseXml(const std::string& text, tinyxml2::XMLDocument& document);

/// The child elements of a node, or those with one name, for a range-based for loop.
class ChildElements {
public:
    explicit ChildElements(const tinyxml2::XMLNode& parent, const char* name = nullptr)
        : m_element(parent.FirstChildElement(name)), m_name(name)
    {}

    ChildElements begin() const { return *this; }
    static std::nullptr_t end() { return nullptr; }

    const tinyxml2::XMLElement& operator*() const { return *m_element; }
    void operator++() { m_element = m_element->NextSiblingElement(m_name); }
    bool operator==(std::nullptr_t) const { return m_element == nullptr; }

private:
    const tinyxml2::XMLElement* m_element;
    const char* m_name;
};

/// An attribute's value; empty when it is absent.
std::string_view AttributeUtf8(const tinyxml2::XMLElement& element, const char* name);
std::wstring AttributeText(const tinyxml2::XMLElement& element, const char* name);

/// The value of an element's first child node, normally its text; empty for a null or empty element.
std::string_view ContentUtf8(const tinyxml2::XMLElement* element);
std::wstring ContentText(const tinyxml2::XMLElement* element);

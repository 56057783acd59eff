/*
 * Reads a *.wsc file into a ComponentFile. It first wraps bare script bodies in CDATA and then
 * parses the text with pugixml. Element and attribute names are matched ignoring ASCII case.
 * Public members are read and checked for duplicates first; resources and scripts are read in a
 * second pass over the component's children. Every failure goes through fail, which names the
 * file.
 */
#include "platform/script/wsc_file.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/xml/xml_document.h"

namespace orvane {
namespace {

// text continues the sentence "The script component 'path' ", so it starts with a verb.
[[noreturn]] void fail(const std::wstring& path, const std::wstring& text) {
  throw ComError(E_FAIL, L"The script component '" + path + L"' " + text, kScriptComponentSource);
}

// Only ASCII letters change, so multibyte UTF-8 names pass through unchanged.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool nameIs(const pugi::xml_node& node, const char* name) { return lowerAscii(node.name()) == name; }

// The first matching attribute wins. An absent attribute and an empty one both give "", which is
// why hasAttribute exists.
std::wstring attributeText(const pugi::xml_node& node, const char* name) {
  for (const pugi::xml_attribute a : node.attributes())
    if (lowerAscii(a.name()) == name) return fromUtf8(a.value());
  return {};
}

bool hasAttribute(const pugi::xml_node& node, const char* name) {
  for (const pugi::xml_attribute a : node.attributes())
    if (lowerAscii(a.name()) == name) return true;
  return false;
}

// Gives a null node when nothing matches. A null parent has no children, so lookups can be
// chained, as the <package> fallback does.
pugi::xml_node childNamed(const pugi::xml_node& parent, const char* name) {
  for (const pugi::xml_node c : parent.children())
    if (c.type() == pugi::node_element && nameIs(c, name)) return c;
  return {};
}

// Without an XML declaration, a script body may hold '<' and '&' bare: such bodies become CDATA
// sections before parsing (no line breaks are added, so lines keep their numbers).
std::string protectScriptBodies(const std::string& text) {
  // Leading whitespace and UTF-8 byte order mark bytes are skipped before looking for "<?xml".
  std::size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (start != std::string::npos && lowerAscii(text.substr(start, 5)) == "<?xml") return text;
  const std::string lower = lowerAscii(text);
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = lower.find("<script", at);
    if (open == std::string::npos) break;
    const std::size_t bodyStart = lower.find('>', open);
    // A self-closing <script/> or an unterminated tag ends the scan, and the rest of the text is
    // copied unchanged.
    if (bodyStart == std::string::npos || lower[bodyStart - 1] == '/') break;
    const std::size_t close = lower.find("</script", bodyStart);
    if (close == std::string::npos) break;
    const std::string body = text.substr(bodyStart + 1, close - bodyStart - 1);
    out += text.substr(at, bodyStart + 1 - at);
    // A body that already holds CDATA or "]]>" is copied as it is, since wrapping it would nest
    // sections or end one early.
    if (body.find("<![CDATA[") == std::string::npos && body.find("]]>") == std::string::npos)
      out += "<![CDATA[" + body + "]]>";
    else
      out += body;
    // The scan resumes at "</script", so the closing tag is copied with the next chunk of text.
    at = close;
  }
  out += text.substr(at);
  return out;
}

int lineAt(const std::string& text, std::ptrdiff_t offset) {
  if (offset < 0) return 1;
  const auto end = text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

// Holds a reference to path, so the path must outlive it. Names are compared ignoring case, and
// properties and methods share one list, so a property and a method may not have the same name.
class MemberNames {
 public:
  MemberNames(const std::wstring& path) : path_(path) {}
  void add(const std::wstring& name) {
    if (name.empty()) fail(path_, L"declares a public member without a name.");
    for (const std::wstring& n : names_)
      if (compareTextNoCase(n, name) == 0) fail(path_, L"declares the public member '" + name + L"' twice.");
    names_.push_back(name);
  }

 private:
  const std::wstring& path_;
  std::vector<std::wstring> names_;
};

ComponentProperty readProperty(const pugi::xml_node& node) {
  ComponentProperty p;
  p.name = attributeText(node, "name");
  const pugi::xml_node get = childNamed(node, "get");
  const pugi::xml_node put = childNamed(node, "put");
  // A <get> or <put> child, or a get or put attribute, makes the property function-backed;
  // otherwise it stays a variable and keeps readable and writable true.
  const bool functions = get || put || hasAttribute(node, "get") || hasAttribute(node, "put");
  if (!functions) {
    p.variable = hasAttribute(node, "internalname") ? attributeText(node, "internalname") : p.name;
    return p;
  }
  auto function = [&](const pugi::xml_node& child, const char* attribute, const wchar_t* prefix) {
    // A child element takes precedence over the attribute. For example, <property
    // name="q"><get/></property> gives getter "get_q" and setter "", so readable is true and
    // writable false.
    if (child) return hasAttribute(child, "internalname") ? attributeText(child, "internalname") : prefix + p.name;
    return attributeText(node, attribute);
  };
  p.getter = function(get, "get", L"get_");
  p.setter = function(put, "put", L"put_");
  p.readable = !p.getter.empty();
  p.writable = !p.setter.empty();
  return p;
}

void checkLanguage(const std::wstring& path, const std::wstring& language) {
  const std::string lang = lowerAscii(toUtf8(language));
  // A missing language attribute counts as JScript.
  if (lang.empty() || lang == "jscript" || lang == "javascript" || lang == "ecmascript") return;
  // Any language name starting with "vbscript" gets the VBScript message.
  if (lang.rfind("vbscript", 0) == 0)
    fail(path, L"is written in VBScript, which is not supported: script components must be written in JScript.");
  fail(path, L"uses the script language '" + language + L"', which is not supported: use JScript.");
}

}  // namespace

ComponentFile parseComponentText(const std::string& original, const std::wstring& path) {
  // The wrapping adds no line breaks, so lineAt on the protected text still gives the original
  // line numbers.
  const std::string text = protectScriptBodies(original);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_pi);
  if (!parsed)
    fail(path, L"is not well-formed XML: " + fromUtf8(parsed.description()) + L" (line " +
                   std::to_wstring(lineAt(text, parsed.offset)) + L").");
  pugi::xml_node component = childNamed(doc, "component");
  // Only the first <component> is read, first at document level and then inside a <package>.
  if (!component) component = childNamed(childNamed(doc, "package"), "component");
  if (!component) fail(path, L"holds no <component> element.");

  ComponentFile file;
  file.path = path;
  if (const pugi::xml_node r = childNamed(component, "registration")) {
    file.progId = attributeText(r, "progid");
    file.classId = attributeText(r, "classid");
    file.description = attributeText(r, "description");
    file.version = attributeText(r, "version");
  }
  MemberNames names(path);
  for (const pugi::xml_node pub : component.children()) {
    if (pub.type() != pugi::node_element || !nameIs(pub, "public")) continue;
    for (const pugi::xml_node m : pub.children()) {
      if (m.type() != pugi::node_element) continue;
      if (nameIs(m, "property")) {
        file.properties.push_back(readProperty(m));
        names.add(file.properties.back().name);
      } else if (nameIs(m, "method")) {
        ComponentMethod method;
        method.name = attributeText(m, "name");
        method.function = hasAttribute(m, "internalname") ? attributeText(m, "internalname") : method.name;
        for (const pugi::xml_node p : m.children())
          if (p.type() == pugi::node_element && nameIs(p, "parameter")) method.parameters.push_back(attributeText(p, "name"));
        names.add(method.name);
        file.methods.push_back(std::move(method));
      }
    }
  }
  // Resources keep file order, and neither an empty nor a repeated id is rejected.
  for (const pugi::xml_node n : component.children()) {
    if (n.type() != pugi::node_element) continue;
    if (nameIs(n, "resource")) {
      file.resources.emplace_back(attributeText(n, "id"), fromUtf8(n.text().get()));
    } else if (nameIs(n, "script")) {
      checkLanguage(path, attributeText(n, "language"));
      ComponentScript script;
      std::string code;
      std::ptrdiff_t offset = -1;
      for (const pugi::xml_node part : n.children()) {
        // The code joins every text and CDATA child. The offset of the first one sets firstLine,
        // and offset_debug counts from the start of the protected text that lineAt reads.
        if (part.type() != pugi::node_pcdata && part.type() != pugi::node_cdata) continue;
        if (offset < 0) offset = part.offset_debug();
        code += part.value();
      }
      script.code = fromUtf8(code);
      script.firstLine = lineAt(text, offset);
      file.scripts.push_back(std::move(script));
    }
  }
  return file;
}

ComponentFile readComponentFile(const std::wstring& path) {
  std::optional<std::string> text;
  try {
    // Exceptions from reading, such as those from the size limit, become ComError. An empty result
    // is reported with the text of ENOENT.
    text = readWholeDataFile(path, kLargestXmlDocumentBytes);
  } catch (const std::exception& e) {
    fail(path, L"cannot be read: " + fromUtf8(e.what()) + L".");
  }
  if (!text) fail(path, L"cannot be opened: " + fromUtf8(systemErrorText(ENOENT)) + L".");
  return parseComponentText(*text, path);
}

}  // namespace orvane

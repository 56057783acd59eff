// Script component files (*.wsc): what a component declares and the code it runs.
//
//   <component>                      (also inside <package>: the first component counts)
//     <registration progid=".." classid="{..}" description=".." version=".."/>
//     <public>
//       <property name="p"/>                       the global variable p (or internalName)
//       <property name="q"><get/><put/></property>  the functions get_q and put_q
//       <property name="r" get="readR"/>           (get/put attributes or internalName on <get>)
//       <method name="m" internalName="f"><parameter name="a"/></method>
//     </public>
//     <resource id="sql1">text</resource>
//     <script language="JScript"> code </script>
//   </component>
//
// Files with an XML declaration are read as strict XML (script code in CDATA where it holds
// '<' or '&'); files without one may hold such code bare, as the component format allows: the
// body of each <script> element without CDATA is taken as it stands.
//
// Failures throw ComError E_FAIL (source "Script component") naming the file: unreadable
// file, XML that does not parse, no <component>, a member without a name or declared twice
// (ignoring case), and scripts in another language than JScript (VBScript components are
// refused by name: they must be rewritten in JScript). Stateless; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace orvane {

inline constexpr const wchar_t* kScriptComponentSource = L"Script component";

struct ComponentProperty {
  std::wstring name;
  std::wstring variable;  // the global variable behind the property, or ""
  std::wstring getter;    // the function that reads it ("" when not readable through one)
  std::wstring setter;    // the function that writes it ("" when not writable through one)
  bool readable = true;
  bool writable = true;
};

struct ComponentMethod {
  std::wstring name;
  std::wstring function;  // the script function (internalName, else the name)
  std::vector<std::wstring> parameters;
};

struct ComponentScript {
  std::wstring code;
  int firstLine = 1;  // line of the file the code starts on, for error texts
};

struct ComponentFile {
  std::wstring path;
  std::wstring progId, classId, description, version;
  std::vector<ComponentProperty> properties;
  std::vector<ComponentMethod> methods;
  std::vector<std::pair<std::wstring, std::wstring>> resources;  // id, text (in file order)
  std::vector<ComponentScript> scripts;
};

ComponentFile readComponentFile(const std::wstring& path);
// The same from text already read; path names the file in error texts.
ComponentFile parseComponentText(const std::string& text, const std::wstring& path);

}  // namespace orvane

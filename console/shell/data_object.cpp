/*
 * Turns a node of the snap-in into the bytes the console asks for, and turns those bytes back into
 * the node. GetDataHere answers the private format (the snap-in instance, then the cookie) and the
 * snap-in class id without needing the node. It looks the node up by cookie only for the display
 * name and the node type. nodeFromDataObject reads the private format back, checks the instance
 * and resolves the cookie through the live-node set.
 */
#include "console/shell/data_object.h"

#include <cstring>

#include "idl/orvane_management.h"

namespace orvane {
namespace {

// Appends the value's in-memory bytes as they lie, so the reader must copy them back into the same
// type in the same order.
template <class T>
void appendBytes(std::vector<std::byte>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const std::byte*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void appendText(std::vector<std::byte>& out, const std::wstring& text) {
  // UTF-16 with its terminating null, as the console reads names.
  for (wchar_t c : text) {
    const std::uint32_t code = static_cast<std::uint32_t>(c);
    // Reached only where wchar_t holds code points above 16 bits: U+1F600 gives 0xF600 after the
    // subtraction, so 0xD800+0x3D=0xD83D, then 0xDC00+0x200=0xDE00.
    if (code >= 0x10000) {
      appendBytes(out, static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      appendBytes(out, static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      appendBytes(out, static_cast<char16_t>(code));
    }
  }
  appendBytes(out, char16_t{0});
}

}  // namespace

HRESULT DataObject::GetDataHere(std::wstring_view format, std::vector<std::byte>& out) {
  out.clear();
  // The lookup runs before the format test, but only the three node formats below use its result.
  DelegationBase* node = DelegationBase::nodeOfCookie(cookie_);
  if (format == kSnapInPrivateFormat) {
    appendBytes(out, instance_);
    appendBytes(out, cookie_);
    return S_OK;
  }
  if (format == CCF_SNAPIN_CLASSID) {
    appendBytes(out, CLSID_MMCSnapIn);
    return S_OK;
  }
  if (format != CCF_DISPLAY_NAME && format != CCF_NODETYPE && format != CCF_SZNODETYPE) return DV_E_CLIPFORMAT;
  // The private format and the class id above still answer for a node that is gone.
  if (!node) return E_FAIL;  // the node is gone
  if (format == CCF_DISPLAY_NAME)
    appendText(out, node->GetDisplayName(0));
  else if (format == CCF_NODETYPE)
    appendBytes(out, node->GetNodeType());
  else
    appendText(out, guidText(node->GetNodeType()));
  return S_OK;
}

DelegationBase* nodeFromDataObject(IDataObject* data, std::uint64_t snapInInstance) noexcept {
  if (!data) return nullptr;
  std::vector<std::byte> bytes;
  if (FAILED(data->GetDataHere(kSnapInPrivateFormat, bytes))) return nullptr;
  std::uint64_t instance = 0;
  Cookie cookie = 0;
  // Any length other than exactly one instance plus one cookie yields nullptr before anything is
  // copied.
  if (bytes.size() != sizeof instance + sizeof cookie) return nullptr;
  std::memcpy(&instance, bytes.data(), sizeof instance);
  std::memcpy(&cookie, bytes.data() + sizeof instance, sizeof cookie);
  // Cookies come from one counter for the whole process, so this test rejects a data object made
  // by another snap-in instance.
  if (instance != snapInInstance) return nullptr;
  return DelegationBase::nodeOfCookie(cookie);
}

}  // namespace orvane

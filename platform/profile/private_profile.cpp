/*
 * Each function loads a fresh ProfileDocument from the path, reads or edits it, and after an edit
 * saves it back, so no state is kept between calls. The delete functions save only when something
 * was removed, so deleting from a missing file never creates it.
 */
#include "platform/profile/private_profile.h"

#include "platform/profile/profile_document.h"

namespace orvane {

std::wstring getPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, const std::wstring& path) {
  return ProfileDocument::load(path).getString(section, key, defaultValue);
}

int getPrivateProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue,
                         const std::wstring& path) {
  return ProfileDocument::load(path).getInt(section, key, defaultValue);
}

void writePrivateProfileString(std::wstring_view section, std::wstring_view key,
                               std::wstring_view value, const std::wstring& path) {
  // Loading just before the edit keeps every change saved to the file before this call.
  ProfileDocument doc = ProfileDocument::load(path);
  doc.setString(section, key, value);
  doc.save(path);
}

void deletePrivateProfileKey(std::wstring_view section, std::wstring_view key, const std::wstring& path) {
  ProfileDocument doc = ProfileDocument::load(path);
  if (doc.deleteKey(section, key)) doc.save(path);
}

void deletePrivateProfileSection(std::wstring_view section, const std::wstring& path) {
  ProfileDocument doc = ProfileDocument::load(path);
  if (doc.deleteSection(section)) doc.save(path);
}

std::vector<std::wstring> getPrivateProfileSectionNames(const std::wstring& path) {
  return ProfileDocument::load(path).sectionNames();
}

std::vector<std::wstring> getPrivateProfileKeyNames(std::wstring_view section, const std::wstring& path) {
  return ProfileDocument::load(path).keyNames(section);
}

}  // namespace orvane

// The SMTP sink that scripts/test-services started for this build, if any: its server text
// ("127.0.0.1:port") and the maildir it keeps every message in, and a reader of what arrived.
// Tests do not start one themselves (see mariadb_test_server.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace orvane::test_services {

struct SmtpSink {
  std::string server;
  std::filesystem::path maildir;
  bool running() const { return !server.empty(); }
};

inline SmtpSink smtpSink() {
  SmtpSink sink;
  std::ifstream in("test-services/smtp.env");
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (line.substr(0, eq) == "SERVER") sink.server = line.substr(eq + 1);
    if (line.substr(0, eq) == "MAILDIR") sink.maildir = line.substr(eq + 1);
  }
  return sink;
}

// One received message: its top headers (names in lower case) and the parts of a
// multipart body, each with its headers and its body decoded (base64, quoted-printable).
struct ReceivedMail {
  struct Part {
    std::map<std::string, std::string> headers;
    std::string body;
  };
  std::map<std::string, std::string> headers;
  std::vector<Part> parts;

  // The part whose Content-Disposition names this file; null when there is none.
  const Part* attachment(const std::string& fileName) const {
    for (const Part& part : parts) {
      const auto it = part.headers.find("content-disposition");
      if (it != part.headers.end() && it->second.find("filename=\"" + fileName + "\"") != std::string::npos)
        return &part;
    }
    return nullptr;
  }
};

namespace smtp_detail {

inline std::string base64Decode(const std::string& text) {
  std::string out;
  std::uint32_t block = 0;
  int bits = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else continue;
    block = block << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((block >> bits) & 0xff);
    }
  }
  return out;
}

inline std::string quotedPrintableDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
    } else if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
      i += text[i + 1] == '\r' ? 2 : 1;  // a soft line break
    } else if (i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

inline std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Headers up to the first blank line (continuation lines joined); pos moves past them.
inline std::map<std::string, std::string> readHeaders(const std::string& text, std::size_t& pos) {
  std::map<std::string, std::string> headers;
  std::string last;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !last.empty()) {
      headers[last] += " " + line.substr(line.find_first_not_of(" \t"));
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    last = lower(line.substr(0, colon));
    headers[last] = line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos
                                    ? line.size()
                                    : line.find_first_not_of(' ', colon + 1));
  }
  return headers;
}

}  // namespace smtp_detail

inline ReceivedMail parseMail(const std::string& text) {
  using namespace smtp_detail;
  ReceivedMail mail;
  std::size_t pos = 0;
  mail.headers = readHeaders(text, pos);
  const std::string type = mail.headers["content-type"];
  const auto b = type.find("boundary=");
  if (b == std::string::npos) return mail;
  std::string boundary = type.substr(b + 9);
  if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.find('"', 1) - 1);
  const std::string marker = "--" + boundary;
  std::size_t at = text.find(marker, pos);
  while (at != std::string::npos && text.compare(at + marker.size(), 2, "--") != 0) {
    std::size_t partPos = text.find('\n', at) + 1;
    ReceivedMail::Part part;
    part.headers = readHeaders(text, partPos);
    const std::size_t next = text.find(marker, partPos);
    std::string body = text.substr(partPos, (next == std::string::npos ? text.size() : next) - partPos);
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
    else if (!body.empty() && body.back() == '\n') body.pop_back();
    const std::string encoding = lower(part.headers["content-transfer-encoding"]);
    if (encoding == "base64") body = base64Decode(body);
    if (encoding == "quoted-printable") body = quotedPrintableDecode(body);
    part.body = body;
    mail.parts.push_back(std::move(part));
    at = next;
  }
  return mail;
}

// The messages the sink holds for this recipient, in the order they arrived. Tests run side by
// side against one sink: each sends to an address of its own (uniqueRecipient).
inline std::vector<ReceivedMail> receivedMails(const SmtpSink& sink, const std::string& recipient) {
  std::vector<std::filesystem::directory_entry> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(sink.maildir / "new", ec)) files.push_back(entry);
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.last_write_time() < b.last_write_time() ||
           (a.last_write_time() == b.last_write_time() && a.path() < b.path());
  });
  std::vector<ReceivedMail> mails;
  for (const auto& file : files) {
    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ReceivedMail mail = parseMail(text.str());
    if (mail.headers["to"].find(recipient) != std::string::npos) mails.push_back(std::move(mail));
  }
  return mails;
}

// An address no other test process sends to.
inline std::string uniqueRecipient(const std::string& test) {
  static int serial = 0;
  return test + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + "@sink.test";
}

}  // namespace orvane::test_services

#include "tests/updater/signing.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/process/process.hpp"

namespace qm::test {

namespace {

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "test signing: %s\n", what.c_str());
  std::abort();
}

void run_minisign(std::vector<std::string> args) {
  const auto output = platform::run_process(platform::Command{.program = "/usr/bin/minisign",
                                                              .args = std::move(args),
                                                              .in = platform::StreamMode::null,
                                                              .out = platform::StreamMode::pipe,
                                                              .err = platform::StreamMode::pipe});
  if (!output) give_up("cannot run /usr/bin/minisign (scripts/setup installs it): " + output.error().text());
  if (!output->status.success()) give_up("minisign failed: " + output->err);
}

std::string unbase64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    give_up("not base64: " + std::string(text));
  }
  out.resize(length);
  return out;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

MinisignKeyPair::MinisignKeyPair() {
  run_minisign({"-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()});
}

std::string MinisignKeyPair::public_key_setting() const { return base64(read_file(dir_ / "key.pub")); }

std::string MinisignKeyPair::sign(std::string_view bytes, std::string_view trusted_comment) const {
  return sign_with(bytes, trusted_comment, false);
}

std::string MinisignKeyPair::sign_legacy(std::string_view bytes) const { return sign_with(bytes, "legacy", true); }

std::string MinisignKeyPair::sign_with(std::string_view bytes, std::string_view trusted_comment,
                                       bool legacy) const {
  write_file(dir_ / "file", bytes);
  std::vector<std::string> args{"-S",
                                "-s",
                                (dir_ / "key.sec").string(),
                                "-m",
                                (dir_ / "file").string(),
                                "-x",
                                (dir_ / "file.minisig").string(),
                                "-t",
                                std::string(trusted_comment)};
  if (legacy) args.emplace_back("-l");
  run_minisign(std::move(args));
  return base64(read_file(dir_ / "file.minisig"));
}

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string blake2b_512(std::string_view bytes) {
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
  return digest;
}

std::string encode_signature(const SignatureParts& parts) {
  std::string line = parts.algorithm;
  line.append(parts.key_id.begin(), parts.key_id.end());
  line += parts.signature;
  return base64("untrusted comment: signature made by a test\n" + base64(line) +
                "\ntrusted comment: " + parts.trusted_comment + "\n" + base64(parts.comment_signature) + "\n");
}

SignatureParts decode_signature(std::string_view encoded) {
  const auto lines = split_lines(unbase64(encoded));
  if (lines.size() < 4 || !lines[2].starts_with("trusted comment: ")) give_up("not a minisign signature");
  const std::string line = unbase64(lines[1]);
  if (line.size() != 74) give_up("a signature line of " + std::to_string(line.size()) + " bytes");
  SignatureParts parts;
  parts.algorithm = line.substr(0, 2);
  std::copy_n(line.begin() + 2, 8, parts.key_id.begin());
  parts.signature = line.substr(10);
  parts.trusted_comment = lines[2].substr(std::string_view("trusted comment: ").size());
  parts.comment_signature = unbase64(lines[3]);
  return parts;
}

}  // namespace qm::test

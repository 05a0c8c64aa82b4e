/*
 * Keeps each session as a random hex id mapped to its last use time and, per book, the passwords
 * it gave, all under one mutex. Time comes from the injected `now_` clock, so expiry can be driven
 * without waiting. `remember` sweeps expired sessions, evicts the least recently used while the
 * map is full, and creates a session under a fresh id when the one given is not live. `passwords`
 * looks a session up, refreshes its time and drops it when expired.
 */
#include "serve/sessions.h"

#include <algorithm>

#include "archive/crypto/random_bytes.h"

namespace brenquil::serve {
namespace {

// 128 random bits as hex: not guessable, and nothing in it but [0-9a-f].
std::string newId() {
  // Each byte gives two hex digits, so 16 bytes make a 32-character id; a byte 0xa7 adds "a" then
  // "7".
  std::uint8_t bytes[16];
  RandomBytes(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const std::uint8_t b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

}  // namespace

// A capacity of 0 is raised to 1, so the eviction loop in remember always leaves room for a new
// session.
Sessions::Sessions(std::chrono::seconds lifetime, std::size_t capacity, Now now)
    : lifetime_(lifetime), capacity_(std::max<std::size_t>(capacity, 1)), now_(std::move(now)) {}

void Sessions::dropExpired(Clock::time_point now) {
  std::erase_if(sessions_, [&](const auto& s) { return now - s.second.lastUse >= lifetime_; });
}

std::vector<std::string> Sessions::passwords(std::string_view id, const std::string& book) {
  // An empty id (no cookie) names no session and returns before taking the lock.
  if (id.empty()) return {};
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = now_();
  const auto it = sessions_.find(id);
  if (it == sessions_.end()) return {};
  // Expiry is checked on reading as well, since dropExpired runs only in remember; an idle time
  // exactly equal to the lifetime already counts as expired.
  if (now - it->second.lastUse >= lifetime_) {
    sessions_.erase(it);
    return {};
  }
  it->second.lastUse = now;
  const auto given = it->second.passwords.find(book);
  return given == it->second.passwords.end() ? std::vector<std::string>() : given->second;
}

std::string Sessions::remember(std::string_view id, const std::string& book, const std::string& password) {
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = now_();
  dropExpired(now);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) {
    // The oldest is found by a linear scan of lastUse; this runs only after expired sessions were
    // swept.
    while (sessions_.size() >= capacity_) {
      const auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
      });
      sessions_.erase(oldest);
    }
    // An unknown or expired id sent by the client is never adopted: a new session always gets an
    // id from newId.
    it = sessions_.emplace(newId(), Session{}).first;
  }
  it->second.lastUse = now;
  std::vector<std::string>& given = it->second.passwords[book];
  if (std::find(given.begin(), given.end(), password) == given.end()) {
    // A password already given is not added again; when a book already holds kMaxPasswords (64),
    // the earliest given is dropped, so the 65th distinct one pushes out the first.
    if (given.size() >= kMaxPasswords) given.erase(given.begin());
    given.push_back(password);
  }
  return it->first;
}

std::string Sessions::cookie(const std::string& id) const {
  return std::string(kSessionCookie) + "=" + id + "; HttpOnly; SameSite=Strict; Path=/; Max-Age=" +
         std::to_string(lifetime_.count());
}

std::size_t Sessions::size() {
  const std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace brenquil::serve

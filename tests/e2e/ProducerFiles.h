// The shared files the frame producer and the video plug-in leave for a
// user, removed when the test ends.
#pragma once

#include <semaphore.h>

#include <cstdio>
#include <string>

namespace e2e {

class ProducerFiles {
 public:
  explicit ProducerFiles(std::string user) : user_(std::move(user)) {}
  ~ProducerFiles() {
    std::remove(("/tmp/" + user_ + "SHM").c_str());
    std::remove(("/tmp/" + user_ + "M").c_str());
    sem_unlink(("/" + user_ + "SEM").c_str());
  }
  ProducerFiles(const ProducerFiles&) = delete;
  ProducerFiles& operator=(const ProducerFiles&) = delete;

  const std::string& user() const { return user_; }
  std::string region() const { return "/tmp/" + user_ + "SHM"; }

 private:
  std::string user_;
};

}  // namespace e2e

#pragma once
// Another program holding a serial device: a child process that opens it (plainly, or with
// TIOCEXCL as well) and keeps it open until the holder is destroyed.
#include <sys/types.h>

#include <string>

namespace orbidex::test {

class DeviceHolder {
  public:
    enum class Hold { Plain, Exclusive };
    DeviceHolder(const std::string& device, Hold hold);
    ~DeviceHolder();  // the child lets go (TIOCNXCL) and ends
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    // The child has the device open.
    bool Holding() const { return holding_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;  // closing it ends the child
    bool holding_ = false;
};

}  // namespace orbidex::test

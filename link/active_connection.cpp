#include "link/active_connection.h"

#include "link/connection_flow.h"
#include "link/j2534_connection.h"

namespace twk {

namespace {
std::atomic<std::shared_ptr<J2534Connection>> activeConnection;
}  // namespace

std::atomic<int32_t> canActive{0};

std::shared_ptr<J2534Connection> loadActiveConnection() { return activeConnection.load(); }

void storeActiveConnection(std::shared_ptr<J2534Connection> connection) { activeConnection.store(std::move(connection)); }

void closeActiveConnection() {
  if (auto c = activeConnection.exchange(nullptr)) (void)c->Close();
}

}  // namespace twk

#include "ClientUpdateWrapper.h"

ClientUpdateWrapper::ClientUpdateWrapper() : m_parentView(nullptr) {}

ClientUpdateWrapper::~ClientUpdateWrapper() {}

void ClientUpdateWrapper::CheckUpdate(bool, std::string, bool) {}

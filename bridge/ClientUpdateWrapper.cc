#include "ClientUpdateWrapper.h"

ClientUpdateWrapper::ClientUpdateWrapper()
    : m_bCheckOnly(false),
      m_bPromptBeforeUpdate(true),
      m_bPromptNoUpdate(false),
      m_pCallback(nullptr),
      m_pParentView(nullptr) {}

ClientUpdateWrapper::~ClientUpdateWrapper() {}

void ClientUpdateWrapper::CheckUpdate(bool, std::string, bool checkOnly) { m_bCheckOnly = checkOnly; }

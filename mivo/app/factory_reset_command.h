#pragma once

namespace mivo::app {

class CMivoApp;

// Installs the handler of Reset To Factory Default (command 32800): when the phone is
// ready, the power-down question, and on OK the FactoryDefault request. The phone answers
// by closing the connection as it powers down.
void RegisterFactoryResetCommand(CMivoApp& app);

}  // namespace mivo::app

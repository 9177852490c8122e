// A small Windows service and its set-up, for the Wine suite: the scenarios'
// zero-configuration service becomes a real service of the prefix, started
// and stopped by the real service manager.
//
//   nexinst_service.exe create NAME STATE START_TYPE   create it; STATE 4 starts it
//   nexinst_service.exe query NAME                     prints "State=N" and "StartType=N"
//                                                      (exit 1 when it does not exist)
//   nexinst_service.exe delete NAME                    stop it and delete it
//   nexinst_service.exe run NAME                       the service process itself

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

SERVICE_STATUS_HANDLE g_status_handle = nullptr;
HANDLE g_stop_event = nullptr;

void Report(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(g_status_handle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(g_stop_event);
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD argc, char** argv) {
  g_status_handle = RegisterServiceCtrlHandlerExA(argc > 0 ? argv[0] : "", Control, nullptr);
  g_stop_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stop_event, INFINITE);
  Report(SERVICE_STOPPED);
}

bool WaitForState(SC_HANDLE service, DWORD wanted) {
  for (int i = 0; i < 200; ++i) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == wanted) return true;
    Sleep(50);
  }
  return false;
}

int Create(SC_HANDLE manager, const char* name, DWORD state, DWORD start_type) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string command = std::string("\"") + self + "\" run " + name;
  SC_HANDLE service = nullptr;
  // A service deleted a moment ago may still be on its way out.
  for (int i = 0; i < 100 && !service; ++i) {
    service = CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             start_type, SERVICE_ERROR_IGNORE, command.c_str(), nullptr, nullptr,
                             nullptr, nullptr, nullptr);
    DWORD error = GetLastError();
    if (service || (error != ERROR_SERVICE_EXISTS && error != ERROR_SERVICE_MARKED_FOR_DELETE))
      break;
    Sleep(100);
  }
  if (!service) {
    std::fprintf(stderr, "CreateService %s failed: %lu\n", name, GetLastError());
    return 1;
  }
  bool ok = true;
  if (state == SERVICE_RUNNING) {
    // The service manager refuses to start services while it starts itself.
    ok = StartServiceA(service, 0, nullptr);
    for (int i = 0; !ok && GetLastError() == ERROR_SERVICE_DATABASE_LOCKED && i < 100; ++i) {
      Sleep(100);
      ok = StartServiceA(service, 0, nullptr);
    }
    ok = ok && WaitForState(service, SERVICE_RUNNING);
    if (!ok) std::fprintf(stderr, "StartService %s failed: %lu\n", name, GetLastError());
  }
  CloseServiceHandle(service);
  return ok ? 0 : 1;
}

int Query(SC_HANDLE manager, const char* name) {
  SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG);
  if (!service) return 1;
  SERVICE_STATUS status{};
  QueryServiceStatus(service, &status);
  DWORD needed = 0;
  QueryServiceConfigA(service, nullptr, 0, &needed);
  std::string buffer(needed, '\0');
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  DWORD start_type =
      QueryServiceConfigA(service, config, needed, &needed) ? config->dwStartType : 0;
  std::printf("State=%lu\nStartType=%lu\n", status.dwCurrentState, start_type);
  CloseServiceHandle(service);
  return 0;
}

int Delete(SC_HANDLE manager, const char* name) {
  SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
  if (!service) return 0;
  SERVICE_STATUS status{};
  if (ControlService(service, SERVICE_CONTROL_STOP, &status))
    WaitForState(service, SERVICE_STOPPED);
  bool ok = DeleteService(service);
  CloseServiceHandle(service);
  // The service manager removes it once its process has ended.
  for (int i = 0; ok && i < 100; ++i) {
    SC_HANDLE still = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    if (!still) break;
    CloseServiceHandle(still);
    Sleep(100);
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run" && argc > 2) {
    SERVICE_TABLE_ENTRYA table[] = {{argv[2], ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
  }
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return 1;
  int result = 2;
  if (mode == "create" && argc > 4) {
    result = Create(manager, argv[2], std::strtoul(argv[3], nullptr, 10),
                    std::strtoul(argv[4], nullptr, 10));
  } else if (mode == "query" && argc > 2) {
    result = Query(manager, argv[2]);
  } else if (mode == "delete" && argc > 2) {
    result = Delete(manager, argv[2]);
  }
  CloseServiceHandle(manager);
  return result;
}

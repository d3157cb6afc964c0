#pragma once

namespace dvk {

class ProcedureRegistry;
class WorkingFolderLock;

// Registers every window the frame can start.
void registerProcedures(ProcedureRegistry &registry);
// The backup windows: a restore needs the lock this copy holds on its working folder.
void registerBackupProcedures(ProcedureRegistry &registry, WorkingFolderLock &folderLock);

} // namespace dvk

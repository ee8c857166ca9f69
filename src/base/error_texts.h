#pragma once

// Every failure that is not one of AppError's fixed kinds (profile-not-found, io, ...), one
// row each: X(name, code, kind, English text). "{N}" marks where the N-th value goes;
// a row's values are exactly the indices its text uses (AppError::of checks the count when
// it compiles). The code is what the page words in the user's language, with the same
// values; several rows may share a code when the page says the same for each. The page's
// tests read this table: a code with no text in every language, or a text that uses a
// value the code does not have, fails them.
//
// The English texts are what velmoractl prints and callers match on: they never change for
// a translation's sake.

// clang-format off
#define VELMORA_ERROR_TEXTS(X) \
  /* Arguments the page or a script sent that cannot be used (a programmer's fault). */ \
  X(InvalidArguments, "invalid-arguments", InvalidInput, "invalid args `{1}` for command `{0}`: {2}") \
  X(InvalidShellArguments, "invalid-arguments", InvalidInput, "invalid args `{1}` for command {0}: {2}") \
  X(InvalidBridgeRequest, "invalid-bridge-request", InvalidInput, "invalid bridge request: {0}") \
  X(TaskFailed, "task-failed", Message, "{0} failed: {1}") \
  X(TaskFailedInline, "task-failed", Message, "{1}") \
  X(UnknownCommand, "unknown-command", NotFound, "Command {0} not found") \
  X(CommandNotAllowed, "command-not-allowed", Refused, "Command {0} is not available to this page") \
  X(NoReply, "no-reply", Message, "command {0} ended without a reply") \
  /* Launchers, scripts and command lines that cannot hold a value. */ \
  X(LauncherValueNul, "launcher-value-nul", InvalidInput, "launcher values cannot contain a NUL byte") \
  X(InvalidVariableName, "invalid-variable-name", InvalidInput, "invalid environment variable name: {0}") \
  X(DesktopEntryNul, "desktop-entry-nul", InvalidInput, "desktop entry values cannot contain a NUL byte") \
  X(DesktopEntryNotUtf8, "desktop-entry-not-utf8", InvalidInput, "desktop entry values must be UTF-8: {0}") \
  X(PathUnquotable, "path-unquotable", InvalidInput, "path holds a double quote or NUL character: {0}") \
  X(ScriptValueUnquotable, "script-value-unquotable", InvalidInput, "cannot write a command script: the {0} holds a double quote, line break or NUL character: {1}") \
  X(ProfileCommandUnquotable, "profile-command-unquotable", InvalidInput, "cannot write a profile command: a value holds a double quote, line break or NUL character: {0}") \
  X(CommandLineNul, "command-line-nul", InvalidInput, "a command-line value holds a NUL character") \
  X(ProgramPathQuote, "program-path-quote", InvalidInput, "program path holds a double quote: {0}") \
  X(ConsoleCommandEmpty, "console-command-empty", InvalidInput, "a console command needs a command text") \
  X(ConsoleCommandLineBreak, "console-command-line-break", InvalidInput, "a console command text cannot hold a line break or NUL character") \
  /* Folders, bindings and start folders. */ \
  X(CurrentFolderGone, "current-folder-gone", InvalidInput, "the current folder no longer exists: change to a folder that does, or name one") \
  X(NotAFolder, "not-a-folder", InvalidInput, "{0} is not a folder") \
  X(FolderNotAbsolute, "folder-not-absolute", InvalidInput, "choose a folder by its full path") \
  X(StartFolderNotAbsolute, "start-folder-not-absolute", InvalidInput, "choose a start folder by its full path") \
  X(FolderMissing, "folder-missing", NotFound, "{0} does not exist") \
  X(PathNotFound, "not-found", NotFound, "no such file or folder: {0}") \
  X(FolderNotBound, "folder-not-bound", NotFound, "no profile is bound to {0}") \
  X(ProfileNotBound, "profile-not-bound", NotFound, "this profile is not bound to {0}") \
  X(StartFolderGone, "start-folder-gone", NotFound, "the start folder of {0} ({1}) no longer exists; choose another in the profile's settings") \
  X(NoStartFolder, "no-start-folder", NotFound, "{0} has no start folder: choose the folder it works in (its settings, or velmoractl set_start_folder)") \
  X(StartFolderConsoleOnly, "start-folder-console-only", Unsupported, "{0} is a {1} profile: only command-line tools start in a folder") \
  X(UnknownShell, "unknown-shell", Unsupported, "no environment lines for \"{0}\"; choose bash, zsh, fish or powershell") \
  X(ShellVariableConsoleOnly, "shell-variable-console-only", Unsupported, "{0} is a {1} profile: a shell variable selects only console tools' profiles (start it with velmoractl run)") \
  X(BindingsFileUnusable, "bindings-file-unusable", Message, "{0} cannot be used: {1}") \
  /* Naming a profile in a terminal. */ \
  X(NoProfileGiven, "no-profile-given", InvalidInput, "no profile given") \
  X(ProfileAmbiguous, "profile-ambiguous", InvalidInput, "\"{0}\" matches {1} profiles; name one as KIND/NAME or by its id:{2}") \
  X(NoProfiles, "no-profiles", NotFound, "no profile matches \"{0}\": there are no profiles yet") \
  X(NoProfileMatches, "no-profile-matches", NotFound, "no profile matches \"{0}\"; the profiles are:{1}") \
  X(BindingAmbiguous, "binding-ambiguous", InvalidInput, "{0} is bound to a profile of each of {1} kinds; name the kind:{2}") \
  X(DefaultAmbiguous, "default-ambiguous", InvalidInput, "each of {0} kinds has a default profile; name the kind (velmoractl run KIND):{1}") \
  X(NoBinding, "no-binding", NotFound, "no profile is bound to {0} or a folder above it, and there is no default for {1} (velmoractl bind PROFILE, velmoractl default KIND PROFILE); the profiles are:{2}") \
  X(NotAKind, "not-a-kind", InvalidInput, "\"{0}\" is not a kind; choose {1}") \
  /* Profiles and their data. */ \
  X(StillRunning, "busy", Busy, "{0} is still running (process {1}, {2}). Stop it first.") \
  X(DeleteOutsideProfiles, "delete-outside-profiles", Refused, "refusing to delete in '{0}': Velmora deletes profile data only inside the kind folders of '{1}'") \
  X(DeleteThroughLink, "delete-through-link", Refused, "refusing to delete in '{0}': '{1}' is a link, not a folder") \
  X(DeleteNotAFolder, "delete-not-a-folder", Refused, "refusing to delete in '{0}': '{1}' is not a folder") \
  /* The reason is one of the guard's few fixed texts ("it is the home folder"); the page words each. */ \
  X(DataFolderRefused, "data-folder-refused", Refused, "cannot use the data folder '{0}' of {1}: {2}") \
  X(NotALoginBackup, "not-a-login-backup", NotFound, "not a login backup of {0}: {1}") \
  X(ImportCancelled, "import-cancelled", Cancelled, "import cancelled") \
  X(NoInstallCommand, "no-install-command", Unsupported, "{0} has no install command") \
  /* The shared setup of console tools. */ \
  X(SharedSetupConsoleOnly, "shared-setup-console-only", Unsupported, "{0} is a {1} profile: the shared setup is for console tools") \
  X(SharedSetupStaysOn, "shared-setup-stays-on", Message, "the shared setup of {0} stays on: {1}") \
  X(SharedSetupOff, "shared-setup-off", InvalidInput, "turn on the shared setup of {0} first") \
  X(NotASharedItem, "not-a-shared-item", InvalidInput, "\"{0}\" is not one of {1}'s shared items") \
  X(SharedItemNotChosen, "shared-item-not-chosen", InvalidInput, "\"{0}\" is not chosen for sharing in the preferences") \
  X(McpServersOwn, "mcp-servers-own", InvalidInput, "the profile's own MCP servers are kept one by one: remove one (claude mcp remove NAME) to use the shared server of that name") \
  X(SharedSourceMissing, "shared-source-missing", NotFound, "{0} does not exist: there is nothing to share") \
  X(NoOwnCopy, "no-own-copy", NotFound, "the profile has no own copy of {0}") \
  X(SharedItemNotLinked, "shared-item-not-linked", Message, "{0} was moved to {1} but could not be linked: {2}") \
  /* The desktop: browser, menu entries, shortcuts, clipboard, windows, restart. */ \
  X(NonWebAddress, "non-web-address", Refused, "refusing to open non-web address: {0}") \
  X(DesktopEntryWriteFailed, "desktop-entry-write-failed", Message, "could not write desktop entry {0}: {1}") \
  X(ShortcutCreateFailed, "shortcut-create-failed", Message, "powershell shortcut create exited with {0} ({1})") \
  X(PowershellLaunchFailed, "powershell-launch-failed", Message, "powershell launch: {0}") \
  X(ClipboardFailed, "clipboard-failed", Message, "cannot write to the clipboard") \
  X(FolderChooserFailed, "folder-chooser-failed", Message, "cannot open the folder chooser") \
  X(RestartProgramMissing, "restart-program-missing", NotFound, "cannot restart Velmora: its program file was not found") \
  X(RestartFailed, "restart-failed", Message, "cannot restart Velmora: {0}") \
  X(AssetsIncomplete, "assets-incomplete", NotFound, "the embedded assets have no /index.html") \
  X(BridgeRegisterFailed, "bridge-register-failed", Message, "cannot register the page bridge") \
  X(TrayIconFailed, "tray-icon-failed", Message, "cannot create the tray icon") \
  X(TrayMenuFailed, "tray-menu-failed", Message, "cannot build the tray menu") \
  X(WindowClassFailed, "window-class-failed", Message, "cannot register the window class ({0})") \
  X(MainWindowFailed, "main-window-failed", Message, "cannot create the main window ({0})") \
  X(NoTerminal, "no-terminal", Io, "no terminal emulator found (set $TERMINAL)") \
  X(LauncherNoCommand, "launcher-no-command", Io, "launcher has no command") \
  X(LauncherUnreadable, "launcher-unreadable", Io, "launcher command cannot be read: {0}") \
  X(LauncherUnusable, "launcher-unusable", Io, "cannot open launcher {0}: not a usable desktop entry") \
  X(LauncherStartFailed, "launcher-start-failed", Io, "{0}") /* the desktop's own account of the failure */ \
  X(UrlOpenFailed, "url-open-failed", Io, "could not open {0} (shell error {1})") \
  X(NoAutostartHome, "no-autostart-home", Io, "no home folder to hold the autostart entry") \
  /* Files: what the system's own error text does not say. */ \
  X(NotARegularFile, "not-a-regular-file", Io, "{0} is not a regular file") \
  X(NotALink, "not-a-link", Io, "{0} is not a link") \
  X(FileOpenFailed, "file-open-failed", Io, "{0}: could not be opened") \
  X(FileReadFailed, "file-read-failed", Io, "{0}: could not be read") \
  X(LinkNeedsRights, "link-needs-rights", Io, "Windows lets only an administrator, or anyone with Developer Mode on, link a file: {0} was not linked (folders need neither)") \
  X(LockOpenFailed, "lock-open-failed", Io, "could not open lock file {0}") \
  X(LockHeld, "lock-held", Io, "{0} is held by another process; gave up after {1} s. Try again when it is done.") \
  X(LockHeldBy, "lock-held-by", Io, "{0} is held by another process ({1}); gave up after {2} s. Try again when it is done.") \
  X(NoFreeName, "no-free-name", Io, "no free name beside {0} to keep a copy under") \
  X(RandomSourceFailed, "random-source-failed", Io, "the system random source failed (status {0})") \
  /* Updates: the address, the transfer, the record, the signature, the installation. */ \
  X(UpdateNoAddress, "update-no-address", Update, "no update address is configured") \
  X(UpdateUrlInvalid, "update-url-invalid", Update, "the update address is not a valid URL: {0}") \
  X(UpdateUrlNotHttps, "update-url-not-https", Update, "refusing the non-HTTPS update address {0}") \
  X(UpdateTimeout, "update-timeout", Update, "could not reach the update server: {0}") \
  X(UpdateUnreachable, "update-unreachable", Update, "could not reach the update server: {1}") \
  X(UpdateCannotStart, "update-cannot-start", Update, "could not start the {0} download") \
  X(UpdateDownloadFailed, "update-download-failed", Update, "the {0} download failed: {1}") \
  X(UpdateTooLarge, "update-too-large", Update, "the {1} is larger than the {0} limit") \
  X(UpdateHttpStatus, "update-http-status", Update, "the update server answered HTTP {0} for the {1} at {2}") \
  X(UpdateRedirectNoLocation, "update-redirect-invalid", Update, "the update server answered HTTP {0} without a location for {1}") \
  X(UpdateRedirectNotHttps, "update-redirect-not-https", Update, "refusing the update server's redirect to the non-HTTPS address {0}") \
  X(UpdateTooManyRedirects, "update-too-many-redirects", Update, "the update server redirected too many times") \
  X(UpdateRecordInvalid, "update-record-invalid", Update, "the update record {0}") \
  X(UpdateNoPackage, "update-no-package", Update, "the update record has no package for this platform ({0})") \
  X(UpdateRunningVersionInvalid, "update-running-version-invalid", Update, "the running version {0}") \
  X(UpdateNotAVersion, "update-not-a-version", Update, "\"{0}\" is not a semantic version (major.minor.patch)") \
  X(UpdateKeyInvalid, "update-key-invalid", Update, "the updater's public key is not a valid minisign public key ({0})") \
  X(UpdateSignatureMalformed, "update-signature-malformed", Update, "the update signature is malformed: {0}") \
  X(UpdateCommentUnverified, "update-signature-malformed", Update, "the update signature's trusted comment does not verify") \
  X(UpdateCommentMismatch, "update-signature-malformed", Update, "the update's signed comment \"{0}\" does not read \"{1}\"") \
  X(UpdateSignatureMissing, "update-signature-missing", Update, "the update has no signature") \
  X(UpdateSignatureMissingFor, "update-signature-missing", Update, "the update for {0} has no signature") \
  X(UpdateSignatureKey, "update-signature-key", Update, "the update was signed with key {0}, not with the trusted key {1}") \
  X(UpdateSignatureMismatch, "update-signature-mismatch", Update, "the update signature does not match the downloaded file") \
  X(UpdateSignedElsewhere, "update-signed-elsewhere", Update, "the update is signed for {0}, not for this system ({1})") \
  X(UpdateSignedOtherVersion, "update-signed-other-version", Update, "the update is signed as version {0}, but the update record says {1}") \
  X(UpdateNotNewer, "update-not-newer", Update, "the update is signed as version {0}, which is not newer than the running version {1}") \
  X(UpdateNoneKnown, "update-none-known", Update, "no update is known; check for updates first") \
  X(UpdateInProgress, "update-in-progress", Update, "an update download is already in progress") \
  X(UpdateProgramUnknown, "update-program-unknown", Update, "cannot find the installed program to update") \
  X(UpdateProgramMissing, "update-program-missing", Update, "the installed program was not found at {0}") \
  X(UpdateByInstaller, "update-by-installer", Update, "Velmora at {0} is installed where this user cannot change it; updates come through the installer") \
  X(UpdateByPackageManager, "update-by-package-manager", Update, "Velmora at {0} was installed by the package manager; updates come through the package manager") \
  X(UpdateNotAProgram, "update-not-a-program", Update, "{0}") /* the package's own account of what it is */ \
  X(UpdateInstallFailed, "update-install-failed", Update, "{0}: {1}") \
  X(UpdateInstallUnsupported, "update-install-unsupported", Unsupported, "installing updates is not supported on this system")
// clang-format on

// A kiosk account reached over SSH: OpenSSH's sshd of the test's own, on a
// loopback port with its own host key and authorised key, logs a throwaway
// account in whose login shell is vxrun-login; ssh -tt in a pseudo-terminal
// is the user. The session runs an item and comes back to the menu, and
// when it ends nothing of the account is left running; a connection
// closed in the middle of an item (the session's SIGHUP) leaves no half-run
// item, no hand-off file and no private directory behind. Everything the
// test makes lives in its temporary directory, and the account is removed
// again; without root, OpenSSH or the account tools the test is skipped
// with the reason.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/menu_fixture.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* sshd_program = "/usr/sbin/sshd";
constexpr const char* ssh_program = "/usr/bin/ssh";
constexpr const char* keygen_program = "/usr/bin/ssh-keygen";
constexpr const char* useradd_program = "/usr/sbin/useradd";
constexpr const char* userdel_program = "/usr/sbin/userdel";
// Where Debian's sshd keeps its privilege separation; made for the test
// when it is missing, and removed again.
constexpr const char* privilege_directory = "/run/sshd";
constexpr auto connect_limit = seconds(20);
constexpr auto session_limit = seconds(20);

// Runs a program with its arguments, its output to the file; its exit code.
int Run_Tool(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    pid_t child = fork();
    if (child == 0) {
        std::FILE* out = std::freopen(output.c_str(), "a", stdout);
        if (!out || dup2(STDOUT_FILENO, STDERR_FILENO) < 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The processes whose real user is uid.
std::vector<pid_t> Processes_Of(uid_t uid) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Uid:", 0) == 0) {
                if (std::strtoul(line.c_str() + 4, nullptr, 10) == uid) found.push_back(static_cast<pid_t>(pid));
                break;
            }
    }
    closedir(proc);
    return found;
}

// A free TCP port on the loopback address.
int Free_Port() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0) close(probe);
    return port;
}

bool Accepts_Connections(int port) {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool open = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    return open;
}

// Whether every directory above the path lets any user through.
bool Reachable_By_Everyone(const fs::path& path) {
    for (fs::path at = path.parent_path(); !at.empty(); at = at.parent_path()) {
        struct stat info {};
        if (stat(at.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) return false;
        if (at == at.root_path()) break;
    }
    return true;
}

void Copy_Program(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
}

class Kiosk_Over_Ssh : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: sshd logs a throwaway account in";
        for (const char* program : {sshd_program, ssh_program, keygen_program, useradd_program, userdel_program})
            if (access(program, X_OK) != 0)
                GTEST_SKIP() << "no " << program << " (scripts/install-deps test installs OpenSSH)";
        ASSERT_FALSE(dir.Path().empty());
        root = dir.Path();
        if (!Reachable_By_Everyone(root)) GTEST_SKIP() << "the account cannot reach " << root;
        chmod(root.c_str(), 0755);
        for (const char* sub : {"bin", "ssh", "client", "home", "home/.config", "home/.config/vorlix", "tmp"}) {
            fs::create_directory(root + "/" + sub);
            chmod((root + "/" + sub).c_str(), 0755);
        }
        chmod((root + "/tmp").c_str(), 01777);
        // The launcher and the program, where the account can run them.
        Copy_Program(Launcher_Path(), root + "/bin/vxrun");
        Copy_Program(fs::path(Launcher_Path()).parent_path() / "vxrun-login", root + "/bin/vxrun-login");
        Copy_Program(Program_Path(), root + "/bin/vorlix");
        // The kiosk's menu, owned by root as a kiosk's must be.
        dir.Write("home/.config/vorlix/menu.mnu",
                  "%Main,10,5\n"
                  "Hello\n"
                  " echo \"kiosk says hello as $(id -un)\"\n"
                  " read -r reply\n"
                  "Slow\n"
                  " echo slow item running\n"
                  " sleep 30\n"
                  " echo finished > " + root + "/tmp/finished\n"
                  "Leave\n"
                  " #exit\n");
        chmod((root + "/home/.config/vorlix/menu.mnu").c_str(), 0644);

        account = "vxkiosk" + std::to_string(getpid() % 100000);
        ASSERT_EQ(Run_Tool({useradd_program, "-M", "-N", "-g", "nogroup", "-d", root + "/home", "-s",
                       root + "/bin/vxrun-login", "-p", "*", account},
                      root + "/useradd.log"),
                  0)
            << Read_File(root + "/useradd.log");
        account_made = true;
        const passwd* entry = getpwnam(account.c_str());
        ASSERT_NE(entry, nullptr);
        uid = entry->pw_uid;
        chown((root + "/home").c_str(), uid, entry->pw_gid);
        chown((root + "/tmp").c_str(), 0, 0);

        // The keys: the server's, and the user's with its authorisation.
        std::string ssh = root + "/ssh";
        ASSERT_EQ(Run_Tool({keygen_program, "-q", "-t", "ed25519", "-N", "", "-f", ssh + "/host_key"}), 0);
        ASSERT_EQ(Run_Tool({keygen_program, "-q", "-t", "ed25519", "-N", "", "-f", ssh + "/client_key"}), 0);
        fs::copy_file(ssh + "/client_key.pub", ssh + "/authorized_keys");
        chmod((ssh + "/authorized_keys").c_str(), 0644);
        if (!fs::exists(privilege_directory)) {
            fs::create_directory(privilege_directory);
            chmod(privilege_directory, 0755);
            made_privilege_directory = true;
        }
        for (int attempt = 0; attempt < 3 && sshd < 0; ++attempt) Start_Sshd();
        ASSERT_GT(sshd, 0) << Read_File(ssh + "/sshd.log");
        dir.Write("ssh/known_hosts", "[127.0.0.1]:" + std::to_string(port) + " " + Read_File(ssh + "/host_key.pub"));
    }

    void TearDown() override {
        terminal.reset();
        if (sshd > 0) {
            kill(sshd, SIGTERM);
            waitpid(sshd, nullptr, 0);
        }
        if (account_made) {
            for (pid_t pid : Processes_Of(uid)) kill(pid, SIGKILL);
            for (int wait = 0; wait < 50 && !Processes_Of(uid).empty(); ++wait)
                std::this_thread::sleep_for(milliseconds(100));
            EXPECT_EQ(Run_Tool({userdel_program, account}), 0) << "the account " << account << " is still there";
        }
        if (made_privilege_directory) fs::remove(privilege_directory);
    }

    void Start_Sshd() {
        port = Free_Port();
        std::string ssh = root + "/ssh";
        dir.Write("ssh/sshd_config",
                  "Port " + std::to_string(port) + "\n"
                  "ListenAddress 127.0.0.1\n"
                  "HostKey " + ssh + "/host_key\n"
                  "PidFile " + ssh + "/sshd.pid\n"
                  "AuthorizedKeysFile " + ssh + "/authorized_keys\n"
                  "AllowUsers " + account + "\n"
                  "PubkeyAuthentication yes\n"
                  "PasswordAuthentication no\n"
                  "KbdInteractiveAuthentication no\n"
                  "PermitRootLogin no\n"
                  "UsePAM no\n"
                  "StrictModes no\n"
                  "PrintMotd no\n"
                  "PrintLastLog no\n"
                  "X11Forwarding no\n"
                  "AllowTcpForwarding no\n"
                  "AllowAgentForwarding no\n"
                  "PermitTunnel no\n"
                  "PermitUserEnvironment no\n"
                  "LoginGraceTime 20\n"
                  "SetEnv TMPDIR=" + root + "/tmp VXSYSDIR=" + root + "/system LANG=C.UTF-8\n");
        pid_t child = fork();
        if (child == 0) {
            execl(sshd_program, sshd_program, "-D", "-f", (ssh + "/sshd_config").c_str(), "-E",
                  (ssh + "/sshd.log").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, nullptr, WNOHANG) == child) return;  // the port was taken, or a fault
            if (Accepts_Connections(port)) {
                sshd = child;
                return;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }

    // ssh -tt as the user, in a terminal of the test.
    Terminal& Connect() {
        terminal = std::make_unique<Terminal>(80, 25);
        std::string ssh = root + "/ssh";
        terminal->Start({ssh_program, "-tt", "-F", "/dev/null", "-i", ssh + "/client_key", "-o", "IdentitiesOnly=yes",
                         "-o", "BatchMode=yes", "-o", "UserKnownHostsFile=" + ssh + "/known_hosts", "-o",
                         "GlobalKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=yes", "-o",
                         "ConnectTimeout=10", "-o", "LogLevel=ERROR", "-p", std::to_string(port),
                         account + "@127.0.0.1"},
                        {{"HOME", root + "/client"}}, root + "/client");
        return *terminal;
    }

    std::string Screen() const { return terminal ? terminal->Screen_Text() : ""; }
    std::string Diagnosis() const { return Screen() + "\n--- sshd\n" + Read_File(root + "/ssh/sshd.log"); }

    // Nothing of the account is left within the time.
    bool Account_Gone(std::chrono::milliseconds limit) const {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!Processes_Of(uid).empty()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(milliseconds(100));
        }
        return true;
    }
    // The processes of the account, one a line, for a failure message.
    std::string Listing() const {
        std::string text;
        for (pid_t pid : Processes_Of(uid)) {
            std::string command = Read_File("/proc/" + std::to_string(pid) + "/cmdline");
            for (char& c : command)
                if (c == 0) c = ' ';
            std::string status = Read_File("/proc/" + std::to_string(pid) + "/status");
            std::size_t state = status.find("State:");
            std::size_t blocked = status.find("SigBlk:");
            std::size_t ignored = status.find("SigIgn:");
            text += std::to_string(pid) + " " + command + " | " + status.substr(state, status.find('\n', state) - state) +
                    " " + status.substr(blocked, status.find('\n', blocked) - blocked) + " " +
                    status.substr(ignored, status.find('\n', ignored) - ignored) + "\n";
        }
        return text;
    }
    std::vector<std::string> Left_In_Tmp() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root + "/tmp")) names.push_back(entry.path().filename());
        return names;
    }

    Temp_Dir dir;
    std::string root, account;
    uid_t uid = 0;
    bool account_made = false, made_privilege_directory = false;
    pid_t sshd = -1;
    int port = -1;
    std::unique_ptr<Terminal> terminal;
};

TEST_F(Kiosk_Over_Ssh, AnItemRunsAndTheMenuComesBackThenTheSessionEndsClean) {
    Terminal& user = Connect();
    ASSERT_TRUE(user.Wait_For("Leave", connect_limit)) << Diagnosis();
    ASSERT_TRUE(user.Wait_Until_Quiet(milliseconds(300), session_limit));
    // The first item: its output, as the account, then the menu again.
    user.Type(key::enter);
    ASSERT_TRUE(user.Wait_For("kiosk says hello as " + account, session_limit)) << Diagnosis();
    user.Type(key::enter);
    ASSERT_TRUE(user.Wait_Until([&] { return Screen().find("kiosk says hello") == std::string::npos &&
                                              Screen().find("Leave") != std::string::npos; },
                                session_limit))
        << Diagnosis();
    ASSERT_TRUE(user.Wait_Until_Quiet(milliseconds(300), session_limit));
    // Leave: the session, the connection and every process of it end.
    user.Type(key::down);
    user.Type(key::down);
    ASSERT_TRUE(user.Wait_Until_Quiet(milliseconds(300), session_limit));
    user.Type(key::enter);
    EXPECT_EQ(Exit_Code(user.Wait_For_Exit(session_limit)), 0) << Diagnosis();
    EXPECT_TRUE(Account_Gone(seconds(10))) << "left of the account:\n" << Listing();
    EXPECT_TRUE(Left_In_Tmp().empty()) << Left_In_Tmp().front();
}

TEST_F(Kiosk_Over_Ssh, AConnectionClosedDuringAnItemLeavesNothingBehind) {
    Terminal& user = Connect();
    ASSERT_TRUE(user.Wait_For("Leave", connect_limit)) << Diagnosis();
    ASSERT_TRUE(user.Wait_Until_Quiet(milliseconds(300), session_limit));
    user.Type(key::down);
    ASSERT_TRUE(user.Wait_Until_Quiet(milliseconds(300), session_limit));
    user.Type(key::enter);
    ASSERT_TRUE(user.Wait_For("slow item running", session_limit)) << Diagnosis();
    // The private directory, with the hand-off file in it, while the item runs.
    EXPECT_FALSE(Left_In_Tmp().empty());
    // The client goes away as a dropped line does: sshd hangs the session's
    // terminal up.
    user.Signal(SIGKILL);
    user.Wait_For_Exit(session_limit);
    EXPECT_TRUE(Account_Gone(seconds(15))) << "left of the account:\n" << Listing();
    // The rest of the item never ran, and the launcher's directory is gone.
    EXPECT_FALSE(File_Exists(root + "/tmp/finished"));
    std::vector<std::string> left = Left_In_Tmp();
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace

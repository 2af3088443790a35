// The suite's two links in the all-users Start menu: the main program and the
// cached installer in uninstall mode.
#pragma once

#include <string>

class CShortCut {
public:
    CShortCut();
    ~CShortCut();
    CShortCut(const CShortCut&) = delete;
    CShortCut& operator=(const CShortCut&) = delete;

    // Both links; rootDir and cacheDir end with a backslash.
    void Create(std::string rootDir, std::string cacheDir);
    // Each of the two on its own (COM is started on the calling thread).
    void CreateAppLink(std::string rootDir);
    void CreateUninstallLink(std::string cacheDir);
    // The uninstall link, where there is one; false when it stays.
    bool RemoveUninstallLink();
    // The link folder with its contents, then the maker folder when empty.
    void Remove();
    // One shell link, saved over any file of that name; failures are silent.
    void CreateLink(std::string link, std::string target, std::string description, std::string arguments);

    // Each folder is created with its missing parents; both end with a
    // backslash, or are empty when the system has no Start-menu folder.
    std::string GetMakerProgramsFolder();
    std::string GetLinkFolder();
    std::string GetAppLinkPath();
    std::string GetUninstallLinkPath();

private:
    std::string m_Text1;
    std::string m_Text2;
};

// The path up to and including its last backslash; without one, its drive part.
std::string ParentDirWithSlash(std::string path);

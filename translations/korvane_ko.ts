<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>NoteWindow</name>
    <message>
        <source>The notes of this session cannot be read: the &quot;%1&quot; of tab %2 is %3, not a text.</source>
        <translation>이 세션의 메모를 읽을 수 없습니다: 탭 %2의 &quot;%1&quot;이(가) 텍스트가 아니라 %3입니다.</translation>
    </message>
    <message>
        <source>The notes of this session cannot be read: tab %1 is %2, not an object.</source>
        <translation>이 세션의 메모를 읽을 수 없습니다: 탭 %1이(가) 객체가 아니라 %2입니다.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Password</source>
        <translation type="unfinished">비밀번호</translation>
    </message>
    <message>
        <source>Password of %1 on %2:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SessionStore</name>
    <message>
        <source>Cannot open the session file &quot;%1&quot;: it is not a regular file.</source>
        <translation>세션 파일 &quot;%1&quot;을(를) 열 수 없습니다: 일반 파일이 아닙니다.</translation>
    </message>
    <message>
        <source>Cannot read the session file &quot;%1&quot;: %2</source>
        <translation>세션 파일 &quot;%1&quot;을(를) 읽을 수 없습니다: %2</translation>
    </message>
    <message>
        <source>No session file has been chosen.</source>
        <translation>세션 파일을 고르지 않았습니다.</translation>
    </message>
    <message>
        <source>Cannot open the session file &quot;%1&quot;: it is a folder.</source>
        <translation>세션 파일 &quot;%1&quot;을(를) 열 수 없습니다: 폴더입니다.</translation>
    </message>
    <message>
        <source>Cannot open the session file &quot;%1&quot;: it is not a session file, or it is encrypted with another key.</source>
        <translation>세션 파일 &quot;%1&quot;을(를) 열 수 없습니다: 세션 파일이 아니거나 다른 키로 암호화되어 있습니다.</translation>
    </message>
    <message>
        <source>Cannot open the session file &quot;%1&quot;: the master password typed for it no longer opens it (has another file taken its place?).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot change the master password of &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no random salt could be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot create a file beside it: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot flush the new file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new file fails its integrity check: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new file does not hold what the old one holds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
The session file has been left as it was.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create the session file &quot;%1&quot;: %2</source>
        <translation>세션 파일 &quot;%1&quot;을(를) 만들 수 없습니다: %2</translation>
    </message>
    <message>
        <source>Cannot encrypt the session file &quot;%1&quot;: the file is read-only. It has been left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot encrypt the session file &quot;%1&quot;: cannot create a temporary file beside it: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot encrypt the session file &quot;%1&quot;: cannot flush the temporary file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot encrypt the session file &quot;%1&quot;: the encrypted copy does not match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot encrypt the session file &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
The file has been left unencrypted and unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SQLite library in use has no encryption (PRAGMA cipher_version answers nothing). Korvane will not read or write session files without it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set the encryption key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session file &quot;%1&quot;: cannot %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No open session file for &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>prepare &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Statement &quot;%1&quot; has no parameter %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bind %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No statement to run.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session file &quot;%1&quot;: cannot run &quot;%2&quot;: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session file &quot;%1&quot;: field &apos;%2&apos; not found in &quot;%3&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane</name>
    <message>
        <source>Cannot make the folder %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 belongs to someone else or others may enter it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot reach the running Korvane through %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is held by a process of another user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The running Korvane did not answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The running Korvane gave an answer that cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane has no session file to open &quot;%1&quot; from (configuration %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: korvane open NAME   (a session&apos;s name, FOLDER/NAME or its key)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Korvane of configuration %1 is running, and without a display none can be started to open &quot;%2&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane opens &quot;%1&quot; once its session file is unlocked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The session file is locked: unlock it in Korvane&apos;s window, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane has no session file open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::ConnectLine</name>
    <message>
        <source>Connect to %1</source>
        <translation>%1에 연결</translation>
    </message>
</context>
<context>
    <name>korvane::ExternalTools</name>
    <message>
        <source>The session has no server address.</source>
        <translation>세션에 서버 주소가 없습니다.</translation>
    </message>
    <message>
        <source>The server address &quot;%1&quot; cannot be used in an SFTP address.</source>
        <translation>서버 주소 &quot;%1&quot;은(는) SFTP 주소에 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>The port &quot;%1&quot; of the session is not a port number.</source>
        <translation>세션의 포트 &quot;%1&quot;은(는) 포트 번호가 아닙니다.</translation>
    </message>
    <message>
        <source>%1 was not found.
%2</source>
        <translation>%1을(를) 찾을 수 없습니다.
%2</translation>
    </message>
    <message>
        <source>Cannot start %1 (%2):
%3</source>
        <translation>%1(%2)을(를) 시작할 수 없습니다:
%3</translation>
    </message>
    <message>
        <source>

Open a terminal in %1?</source>
        <translation>

%1에서 터미널을 여시겠습니까?</translation>
    </message>
    <message>
        <source>the terminal</source>
        <translation>터미널</translation>
    </message>
    <message>
        <source>Put it in the folder &quot;WinsCP&quot; beside Korvane, or on the search path.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install the package &quot;filezilla&quot;.</source>
        <translation>&quot;filezilla&quot; 패키지를 설치하세요.</translation>
    </message>
    <message>
        <source>Install the package &quot;putty&quot;, or put it in the folder &quot;putty&quot; beside Korvane.</source>
        <translation>&quot;putty&quot; 패키지를 설치하거나 Korvane 옆의 &quot;putty&quot; 폴더에 넣으세요.</translation>
    </message>
    <message>
        <source>PuTTY Key Generator</source>
        <translation>PuTTY 키 생성기</translation>
    </message>
    <message>
        <source>The PuTTY key generator (puttygen)</source>
        <translation>PuTTY 키 생성기(puttygen)</translation>
    </message>
    <message>
        <source>Install the package &quot;putty-tools&quot;, or put it in the folder &quot;putty&quot; beside Korvane.</source>
        <translation>&quot;putty-tools&quot; 패키지를 설치하거나 Korvane 옆의 &quot;putty&quot; 폴더에 넣으세요.</translation>
    </message>
    <message>
        <source>The PuTTY key generator (%1) runs in a terminal on Linux, for example:

    puttygen -t ed25519 -o mykey.ppk

Key files named without a folder are looked for in the folder &quot;key&quot; beside the session file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FileZilla FTP Client</source>
        <translation>FileZilla FTP 클라이언트</translation>
    </message>
    <message>
        <source>WinSCP Client</source>
        <translation>WinSCP 클라이언트</translation>
    </message>
    <message>
        <source>RDP(Remote Desktop)</source>
        <translation>RDP(원격 데스크톱)</translation>
    </message>
    <message>
        <source>A Remote Desktop client (remmina or xfreerdp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install the package &quot;remmina&quot; or &quot;freerdp2-x11&quot;.</source>
        <translation>&quot;remmina&quot; 또는 &quot;freerdp2-x11&quot; 패키지를 설치하세요.</translation>
    </message>
    <message>
        <source>The Remote Desktop client (%1) has no window of its own until it connects. Open Remote Desktop sessions from the session list, or connect from a terminal:

    xfreerdp /v:server /u:user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::FindBox</name>
    <message>
        <source>Find (Ctrl+F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to this address (Ctrl+Enter)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::FolderChooser</name>
    <message>
        <source>Move to</source>
        <translation>이동</translation>
    </message>
    <message>
        <source>Move %1 folder(s) and %2 session(s) to:</source>
        <translation>폴더 %1개와 세션 %2개를 옮길 곳:</translation>
    </message>
    <message>
        <source>(Top level)</source>
        <translation>(최상위)</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>이동</translation>
    </message>
</context>
<context>
    <name>korvane::FolderDialog</name>
    <message>
        <source>Folder</source>
        <translation>폴더</translation>
    </message>
    <message>
        <source>Folder Name</source>
        <translation>폴더 이름</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Please input &quot;Folder Name&quot;</source>
        <translation>&quot;폴더 이름&quot;을 입력하세요</translation>
    </message>
</context>
<context>
    <name>korvane::HostedSessionWindow</name>
    <message>
        <source>Save to Catalogue…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add this session to the session tree</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The session file is locked.</source>
        <translation>세션 파일이 잠겨 있습니다.</translation>
    </message>
</context>
<context>
    <name>korvane::ImportController</name>
    <message>
        <source>%1 is protected by a password of its own. Type it to import the connections.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: converted into the PuTTY key %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the key could not be converted: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the key folder could not be made, no key was converted</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Adding %n session(s)…</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>모든 파일 (*)</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Export the %n session(s) of the catalogue to a CSV file?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Import PuTTY Registry Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import PuTTY Sessions Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Without Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import the sessions PuTTY keeps on this computer (%1), or a registry export (.reg) of PuTTY on Windows?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include passwords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No session to import was found in %1.</source>
        <translation>%1에서 가져올 세션을 찾지 못했습니다.</translation>
    </message>
    <message>
        <source>Nothing was imported.

%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PuTTY cannot use these OpenSSH private keys as they are:

%1

Convert them with puttygen into PuTTY keys in the key folder (%2)? A key with a passphrase keeps it. Otherwise the sessions are imported without their key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Registry Export…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Registry exports (*.reg);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remmina profiles (*.remmina);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sessions Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That passphrase does not open the key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That password does not open the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file will hold the passwords in the clear: whoever can read it can log in to those hosts. It is made readable by you only; keep it so, and delete it when it has served.

Export the passwords?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key %1 is protected by a passphrase. Type it to convert the key (the PuTTY key keeps the same passphrase).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mRemoteNG connections (*.xml);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>puttygen could not read the key: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import %1</source>
        <translation>%1 가져오기</translation>
    </message>
</context>
<context>
    <name>korvane::ImportDialog</name>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>From %1</source>
        <translation>원본: %1</translation>
    </message>
    <message>
        <source>(a new folder)</source>
        <translation>(새 폴더)</translation>
    </message>
    <message>
        <source>Into folder:</source>
        <translation>넣을 폴더:</translation>
    </message>
    <message>
        <source>New folder&apos;s name:</source>
        <translation>새 폴더 이름:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>주소</translation>
    </message>
    <message>
        <source>User</source>
        <translation>사용자</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>비고</translation>
    </message>
    <message>
        <source>already in the catalogue</source>
        <translation>이미 목록에 있음</translation>
    </message>
    <message numerus="yes">
        <source>%n session(s) found, %1 already in the catalogue (unticked).</source>
        <translation>
            <numerusform>세션 %n개를 찾았습니다. 그중 %1개는 이미 목록에 있습니다(선택 해제됨).</numerusform>
        </translation>
    </message>
    <message>
        <source>Passed over, and worth knowing:</source>
        <translation>건너뛴 항목과 알아 둘 점:</translation>
    </message>
    <message>
        <source>Entry</source>
        <translation>항목</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>이유</translation>
    </message>
    <message>
        <source>skipped: %1</source>
        <translation>건너뜀: %1</translation>
    </message>
    <message>
        <source>only patterns, no single host to import</source>
        <translation>패턴뿐이며 가져올 단일 호스트가 없음</translation>
    </message>
    <message>
        <source>Match blocks are not evaluated</source>
        <translation>Match 블록은 평가하지 않음</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>읽을 수 없음</translation>
    </message>
    <message>
        <source>%1: %2 put into the note (Korvane does not use it)</source>
        <translation>%1: %2을(를) 메모에 넣었습니다(Korvane에서는 쓰지 않음)</translation>
    </message>
</context>
<context>
    <name>korvane::InstanceServer</name>
    <message>
        <source>Another Korvane holds %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another Korvane of this configuration is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is in the way and cannot be removed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot listen on %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The request cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown request &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane is already running (configuration %1); its window was brought to the front.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::LockController</name>
    <message>
        <source>Set Master Password…</source>
        <translation>마스터 비밀번호 설정…</translation>
    </message>
    <message>
        <source>Change Master Password…</source>
        <translation>마스터 비밀번호 변경…</translation>
    </message>
    <message>
        <source>Remove Master Password…</source>
        <translation>마스터 비밀번호 제거…</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>잠금</translation>
    </message>
</context>
<context>
    <name>korvane::MainWindow</name>
    <message>
        <source>File</source>
        <translation>파일</translation>
    </message>
    <message>
        <source>New Session File</source>
        <translation>새 세션 파일</translation>
    </message>
    <message>
        <source>New DB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Session File</source>
        <translation>세션 파일 열기</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>가져오기</translation>
    </message>
    <message>
        <source>OpenSSH Configuration…</source>
        <translation>OpenSSH 설정…</translation>
    </message>
    <message>
        <source>Close All</source>
        <translation>모두 닫기</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>끝내기</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>편집</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>실행 취소</translation>
    </message>
    <message>
        <source>View</source>
        <translation>보기</translation>
    </message>
    <message>
        <source>View Session List</source>
        <translation>세션 목록 보기</translation>
    </message>
    <message>
        <source>View Open Sessions</source>
        <translation>열린 세션 보기</translation>
    </message>
    <message>
        <source>Client Size</source>
        <translation>클라이언트 크기</translation>
    </message>
    <message>
        <source>Sessions Fill the Area</source>
        <translation>세션 창으로 영역 채우기</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>도구</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>옵션</translation>
    </message>
    <message>
        <source>Windows</source>
        <translation>창</translation>
    </message>
    <message>
        <source>Cascade</source>
        <translation>계단식 배열</translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile Horizontally</source>
        <translation>가로 바둑판식 배열</translation>
    </message>
    <message>
        <source>Tile Vertically</source>
        <translation>세로 바둑판식 배열</translation>
    </message>
    <message>
        <source>Arrange Icons</source>
        <translation>아이콘 정렬</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>도움말</translation>
    </message>
    <message>
        <source>About</source>
        <translation>정보</translation>
    </message>
    <message>
        <source>Create New File...</source>
        <translation>새 파일 만들기...</translation>
    </message>
    <message>
        <source>Open File...</source>
        <translation>파일 열기...</translation>
    </message>
    <message>
        <source>The SQLite library in use cannot encrypt session files (PRAGMA cipher_version answers nothing). Korvane will not start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Connect…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PuTTY Sessions…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remmina Profiles…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mRemoteNG Connections…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h3&gt;Korvane %1&lt;/h3&gt;&lt;p&gt;A session manager for system administrators: SSH and Remote Desktop hosts in one encrypted session file, opened as sessions inside one window.&lt;/p&gt;&lt;p&gt;Released under the MIT License.&lt;/p&gt;&lt;p&gt;Qt %2 (built with %3)&lt;br&gt;SQLCipher %4 on SQLite %5&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%6&quot;&gt;%6&lt;/a&gt;&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Korvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a folder first: a session is kept in a folder of the session tree.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not opened: no session file is open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Session</source>
        <translation>세션 닫기</translation>
    </message>
</context>
<context>
    <name>korvane::MasterPasswordDialog</name>
    <message>
        <source>Session file: &quot;%1&quot;</source>
        <translation>세션 파일: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Current password:</source>
        <translation>현재 비밀번호:</translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>새 비밀번호:</translation>
    </message>
    <message>
        <source>Repeat the new password:</source>
        <translation>새 비밀번호 확인:</translation>
    </message>
    <message>
        <source>Strength:</source>
        <translation>강도:</translation>
    </message>
    <message>
        <source>Show passwords</source>
        <translation>비밀번호 보기</translation>
    </message>
    <message>
        <source>Without a master password anyone who has Korvane can read this session file, with every password in it.</source>
        <translation>마스터 비밀번호가 없으면 Korvane을 가진 누구나 이 세션 파일과 그 안의 모든 비밀번호를 읽을 수 있습니다.</translation>
    </message>
    <message>
        <source> Leave both fields empty to go on without one.</source>
        <translation> 마스터 비밀번호 없이 계속하려면 두 칸을 모두 비워 두세요.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>제거</translation>
    </message>
    <message>
        <source>The two new passwords differ.</source>
        <translation>두 새 비밀번호가 서로 다릅니다.</translation>
    </message>
    <message>
        <source>Type the new password.</source>
        <translation>새 비밀번호를 입력하세요.</translation>
    </message>
    <message>
        <source>Set Master Password</source>
        <translation>마스터 비밀번호 설정</translation>
    </message>
    <message>
        <source>Change Master Password</source>
        <translation>마스터 비밀번호 변경</translation>
    </message>
    <message>
        <source>Remove Master Password</source>
        <translation>마스터 비밀번호 제거</translation>
    </message>
    <message>
        <source>Master Password for the New File</source>
        <translation>새 파일의 마스터 비밀번호</translation>
    </message>
</context>
<context>
    <name>korvane::NoteWindow</name>
    <message>
        <source>Note</source>
        <translation>메모</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Rename Tab</source>
        <translation>탭 이름 변경</translation>
    </message>
    <message>
        <source>Save changes to the notes of %1?</source>
        <translation>%1의 메모에 바뀐 내용을 저장하시겠습니까?</translation>
    </message>
    <message>
        <source>Add Tab</source>
        <translation>탭 추가</translation>
    </message>
    <message>
        <source>Name of the new tab:</source>
        <translation>탭 이름을 입력하세요:</translation>
    </message>
    <message>
        <source>The last tab cannot be deleted.</source>
        <translation>마지막 탭은 삭제할 수 없습니다.</translation>
    </message>
    <message>
        <source>Delete this tab?</source>
        <translation>탭을 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>New name of the tab:</source>
        <translation>새 이름을 입력하세요:</translation>
    </message>
    <message>
        <source>The session no longer exists, so its notes cannot be saved.</source>
        <translation>세션이 더 이상 존재하지 않아 메모를 저장할 수 없습니다.</translation>
    </message>
    <message>
        <source>Saved.</source>
        <translation>저장되었습니다.</translation>
    </message>
</context>
<context>
    <name>korvane::OptionsDialog</name>
    <message>
        <source>Monitor</source>
        <translation>모니터</translation>
    </message>
    <message>
        <source>ICMP only</source>
        <translation>ICMP만</translation>
    </message>
    <message>
        <source>TCP only</source>
        <translation>TCP만</translation>
    </message>
    <message>
        <source>Both ICMP and TCP</source>
        <translation>ICMP와 TCP 모두</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>확인 방법</translation>
    </message>
    <message>
        <source>The session tree shows which servers answer. ICMP pings the host; TCP connects to the session&apos;s port (22 for SSH and 3389 for Remote Desktop when it has none).</source>
        <translation>세션 트리에 응답하는 서버가 표시됩니다. ICMP는 호스트에 ping을 보내고, TCP는 세션의 포트에 연결합니다(포트가 없으면 SSH는 22, 원격 데스크톱은 3389).</translation>
    </message>
    <message>
        <source>Tool Options</source>
        <translation>도구 옵션</translation>
    </message>
    <message>
        <source>Basic</source>
        <translation>기본</translation>
    </message>
    <message>
        <source>Select Font...</source>
        <translation>글꼴 선택...</translation>
    </message>
    <message>
        <source>Tree Font</source>
        <translation>트리 글꼴</translation>
    </message>
    <message>
        <source>never</source>
        <translation>안 함</translation>
    </message>
    <message>
        <source> min</source>
        <translation>분</translation>
    </message>
    <message>
        <source>Lock after idle minutes</source>
        <translation>유휴 시 잠금(분)</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>korvane::PasswordDialogs</name>
    <message>
        <source>Wrong password. Try again.</source>
        <translation>비밀번호가 틀렸습니다. 다시 입력하세요.</translation>
    </message>
    <message>
        <source>weak</source>
        <translation>약함</translation>
    </message>
    <message>
        <source>fair</source>
        <translation>보통</translation>
    </message>
    <message>
        <source>good</source>
        <translation>좋음</translation>
    </message>
    <message>
        <source>strong</source>
        <translation>강함</translation>
    </message>
    <message>
        <source>%1 characters, about %2 bits: %3</source>
        <translation>%1자, 약 %2비트: %3</translation>
    </message>
</context>
<context>
    <name>korvane::PingScheduler</name>
    <message>
        <source>refused</source>
        <translation>거부됨</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>시간 초과</translation>
    </message>
    <message>
        <source>no route</source>
        <translation>경로 없음</translation>
    </message>
    <message>
        <source>name not found</source>
        <translation>이름을 찾을 수 없음</translation>
    </message>
    <message>
        <source>not a server address</source>
        <translation>서버 주소가 아님</translation>
    </message>
    <message>
        <source>not a port number</source>
        <translation>포트 번호가 아님</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>실패</translation>
    </message>
    <message>
        <source>not checked yet</source>
        <translation>아직 확인하지 않음</translation>
    </message>
    <message>
        <source>answered in %1</source>
        <translation>%1 만에 응답</translation>
    </message>
    <message>
        <source>answered</source>
        <translation>응답함</translation>
    </message>
    <message>
        <source>Last check %1</source>
        <translation>마지막 확인 %1</translation>
    </message>
    <message>
        <source>Ping: %1</source>
        <translation>Ping: %1</translation>
    </message>
    <message>
        <source>Port %1: %2</source>
        <translation>포트 %1: %2</translation>
    </message>
    <message>
        <source>Port: %1</source>
        <translation>포트: %1</translation>
    </message>
</context>
<context>
    <name>korvane::QuickConnectDialog</name>
    <message>
        <source>Quick Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server to connect to, not kept in the catalogue:
user@host, user@host:port, [IPv6]:port or rdp://user@host</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::RdpSessionWindow</name>
    <message>
        <source>Reconnect</source>
        <translation>다시 연결</translation>
    </message>
    <message>
        <source>Reconnect &amp; Fit Screen</source>
        <translation>다시 연결하고 화면에 맞추기</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>메모</translation>
    </message>
    <message>
        <source>FreeRDP is not installed: no program &quot;xfreerdp&quot; was found.</source>
        <translation>FreeRDP가 설치되어 있지 않습니다: &quot;xfreerdp&quot; 프로그램을 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Cannot start &quot;%1&quot;: %2</source>
        <translation>&quot;%1&quot;을(를) 시작할 수 없습니다: %2</translation>
    </message>
    <message>
        <source>Connecting to %1 ...</source>
        <translation>%1에 연결하는 중...</translation>
    </message>
    <message>
        <source>FreeRDP has stopped unexpectedly.</source>
        <translation>FreeRDP가 예기치 않게 멈췄습니다.</translation>
    </message>
    <message>
        <source>The server&apos;s certificate cannot be verified.</source>
        <translation>서버의 인증서를 확인할 수 없습니다.</translation>
    </message>
    <message>
        <source>The server did not answer within %1 seconds.</source>
        <translation>서버가 %1초 안에 응답하지 않았습니다.</translation>
    </message>
</context>
<context>
    <name>korvane::RecentSessions</name>
    <message>
        <source>No sessions opened yet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::SessionArea</name>
    <message>
        <source>Open Sessions</source>
        <translation>열린 세션</translation>
    </message>
    <message>
        <source>Close All</source>
        <translation>모두 닫기</translation>
    </message>
    <message>
        <source>Close 1 open session?</source>
        <translation>열린 세션 1개를 닫으시겠습니까?</translation>
    </message>
    <message>
        <source>Close %1 open sessions?</source>
        <translation>열린 세션 %1개를 닫으시겠습니까?</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>다시 묻지 않기</translation>
    </message>
    <message>
        <source>Close the session to %1?</source>
        <translation>%1 세션을 닫으시겠습니까?</translation>
    </message>
</context>
<context>
    <name>korvane::SessionDialog</name>
    <message>
        <source>Session Information</source>
        <translation>세션 정보</translation>
    </message>
    <message>
        <source>Server Info</source>
        <translation>서버 정보</translation>
    </message>
    <message>
        <source>Server Type</source>
        <translation>서버 종류</translation>
    </message>
    <message>
        <source>SSH (Secure Shell)</source>
        <translation>SSH (Secure Shell)</translation>
    </message>
    <message>
        <source>RDP (Remote Desktop)</source>
        <translation>RDP (원격 데스크톱)</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>서버 이름</translation>
    </message>
    <message>
        <source>IP or Domain</source>
        <translation>IP 또는 도메인</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>UserID</source>
        <translation>사용자 ID</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>비밀번호</translation>
    </message>
    <message>
        <source>Show Password</source>
        <translation>비밀번호 보기</translation>
    </message>
    <message>
        <source>Putty Private Key File</source>
        <translation>PuTTY 개인 키 파일</translation>
    </message>
    <message>
        <source>Private Key File</source>
        <translation>개인 키 파일</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>명령</translation>
    </message>
    <message>
        <source>Etc</source>
        <translation>기타</translation>
    </message>
    <message>
        <source>Init Script</source>
        <translation>초기 스크립트</translation>
    </message>
    <message>
        <source>This option is available on Linux only.</source>
        <translation>리눅스만 사용가능한 옵션입니다.</translation>
    </message>
    <message>
        <source>Put /bin/bash on the last line.</source>
        <translation>마지막 라인에 /bin/bash 를 넣으세요.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Key File</source>
        <translation>키 파일</translation>
    </message>
    <message>
        <source>Select Private Key File</source>
        <translation>개인 키 파일 선택</translation>
    </message>
    <message>
        <source>Putty Private Key Files (*.ppk)</source>
        <translation>PuTTY 개인 키 파일 (*.ppk)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>모든 파일 (*)</translation>
    </message>
    <message>
        <source>Please input &quot;Server Name&quot;</source>
        <translation>&quot;서버 이름&quot;을 입력하세요</translation>
    </message>
    <message>
        <source>Please input &quot;IP or Domain&quot;</source>
        <translation>&quot;IP 또는 도메인&quot;을 입력하세요</translation>
    </message>
    <message>
        <source>&quot;Port&quot; must be a number from 1 to 65535</source>
        <translation>&quot;포트&quot;는 1부터 65535까지의 숫자여야 합니다</translation>
    </message>
</context>
<context>
    <name>korvane::SessionTreePanel</name>
    <message>
        <source>Session List</source>
        <translation>세션 목록</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>폴더 추가</translation>
    </message>
    <message>
        <source>Add Session</source>
        <translation>세션 추가</translation>
    </message>
    <message>
        <source>No session matches.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Session File…</source>
        <translation>새 세션 파일…</translation>
    </message>
    <message>
        <source>Open Session File…</source>
        <translation>세션 파일 열기…</translation>
    </message>
    <message>
        <source>Add Folder…</source>
        <translation>폴더 추가…</translation>
    </message>
    <message>
        <source>Unlock…</source>
        <translation>잠금 해제…</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>수정</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Move to…</source>
        <translation>이동…</translation>
    </message>
    <message>
        <source>Open All Sessions</source>
        <translation>모든 세션 열기</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>세션 열기</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>복제</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>메모</translation>
    </message>
    <message>
        <source>The session file &quot;%1&quot; is locked. Type its master password to see its sessions again.</source>
        <translation>세션 파일 &quot;%1&quot;이(가) 잠겨 있습니다. 세션을 다시 보려면 마스터 비밀번호를 입력하세요.</translation>
    </message>
    <message>
        <source>No session file is open yet. Create one to keep your servers in, or open one you already have.</source>
        <translation>아직 열린 세션 파일이 없습니다. 서버를 담을 파일을 새로 만들거나 가지고 있는 파일을 여세요.</translation>
    </message>
    <message>
        <source>This session file has no folders yet. Add a folder, then add sessions to it.</source>
        <translation>이 세션 파일에는 아직 폴더가 없습니다. 폴더를 추가한 다음 그 안에 세션을 추가하세요.</translation>
    </message>
    <message>
        <source>Create a session save file first.<byte value="xd"/>
(File -&gt; New Session File)</source>
        <translation>먼저 세션 저장 파일을 만드세요.<byte value="xd"/>
(파일 -&gt; 새 세션 파일)</translation>
    </message>
    <message>
        <source>Open %1 sessions?</source>
        <translation>세션 %1개를 여시겠습니까?</translation>
    </message>
    <message>
        <source>Open %1 SSH sessions?</source>
        <translation>SSH 세션 %1개를 여시겠습니까?</translation>
    </message>
    <message>
        <source>Everything inside the selected folders is deleted with them.</source>
        <translation>선택한 폴더 안의 모든 항목도 함께 삭제됩니다.</translation>
    </message>
    <message>
        <source>Where does the new folder go?</source>
        <translation>새 폴더를 어디에 만드시겠습니까?</translation>
    </message>
    <message>
        <source>Inside &quot;%1&quot;</source>
        <translation>&quot;%1&quot; 안에</translation>
    </message>
    <message>
        <source>At the Top Level</source>
        <translation>최상위에</translation>
    </message>
    <message>
        <source>1 folder</source>
        <translation>폴더 1개</translation>
    </message>
    <message>
        <source>%1 folders</source>
        <translation>폴더 %1개</translation>
    </message>
    <message>
        <source>1 session</source>
        <translation>세션 1개</translation>
    </message>
    <message>
        <source>%1 sessions</source>
        <translation>세션 %1개</translation>
    </message>
    <message>
        <source>1 note</source>
        <translation>메모 1개</translation>
    </message>
    <message>
        <source>%1 notes</source>
        <translation>메모 %1개</translation>
    </message>
    <message>
        <source>%1, %2 and %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Delete the session %1 and its notes?</source>
        <translation>%1 세션과 그 메모를 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>Delete the session %1?</source>
        <translation>%1 세션을 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>Delete the empty folder %1?</source>
        <translation>빈 폴더 %1을(를) 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>Delete the folder %1 with %2?</source>
        <translation>%1 폴더와 그 안의 %2을(를) 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>Delete %1?</source>
        <translation>%1을(를) 삭제하시겠습니까?</translation>
    </message>
</context>
<context>
    <name>korvane::SshSessionWindow</name>
    <message>
        <source>Putty Config</source>
        <translation>PuTTY 설정</translation>
    </message>
    <message>
        <source>New Session</source>
        <translation>새 세션</translation>
    </message>
    <message>
        <source>Open SFTP Client</source>
        <translation>SFTP 클라이언트 열기</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>메모</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>복사</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>붙여넣기</translation>
    </message>
    <message>
        <source>Typing Input</source>
        <translation>동시 입력</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>다시 연결</translation>
    </message>
    <message>
        <source>the server does not answer on port %1</source>
        <translation>서버가 포트 %1에서 응답하지 않습니다</translation>
    </message>
    <message>
        <source>the server refused the connection (nothing accepts connections on port %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server name is unknown</source>
        <translation>알 수 없는 서버 이름입니다</translation>
    </message>
    <message>
        <source>The connection to %1 broke: the server took it, then it ended with an error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to %1 failed: %2.</source>
        <translation>%1에 연결하지 못했습니다: %2.</translation>
    </message>
    <message>
        <source>The connection to %1 failed.</source>
        <translation>%1에 연결하지 못했습니다.</translation>
    </message>
    <message>
        <source>PuTTY showed no window for %1.</source>
        <translation>PuTTY가 %1의 창을 띄우지 않았습니다.</translation>
    </message>
</context>
<context>
    <name>korvane::TypingBar</name>
    <message>
        <source>Typing Input</source>
        <translation>동시 입력</translation>
    </message>
    <message>
        <source>Real Time</source>
        <translation>실시간</translation>
    </message>
    <message>
        <source>Send All Open Sessions</source>
        <translation>열린 세션 모두에 보내기</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>보내기</translation>
    </message>
    <message>
        <source>Type a command; Enter runs it in every session with &quot;Typing Input&quot; ticked</source>
        <translation>명령을 입력하세요. Enter를 누르면 &quot;동시 입력&quot;이 선택된 모든 세션에서 실행됩니다</translation>
    </message>
    <message>
        <source>Real Time: every key goes at once to the sessions with &quot;Typing Input&quot; ticked</source>
        <translation>실시간: 누르는 키가 &quot;동시 입력&quot;이 선택된 세션으로 바로 전달됩니다</translation>
    </message>
    <message>
        <source>no session</source>
        <translation>세션 없음</translation>
    </message>
    <message>
        <source>1 session</source>
        <translation>세션 1개</translation>
    </message>
    <message>
        <source>%1 sessions</source>
        <translation>세션 %1개</translation>
    </message>
    <message>
        <source>Tick &quot;Typing Input&quot; in a session window to type into it</source>
        <translation>세션 창에서 &quot;동시 입력&quot;을 선택하면 그 세션에 입력됩니다</translation>
    </message>
</context>
<context>
    <name>korvane::UnlockDialog</name>
    <message>
        <source>Unlock Session File</source>
        <translation>세션 파일 잠금 해제</translation>
    </message>
    <message>
        <source>The session file &quot;%1&quot; is protected by a master password. Type it to open the file.</source>
        <translation>세션 파일 &quot;%1&quot;은(는) 마스터 비밀번호로 보호되어 있습니다. 파일을 열려면 비밀번호를 입력하세요.</translation>
    </message>
    <message>
        <source>Master password:</source>
        <translation>마스터 비밀번호:</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>비밀번호 보기</translation>
    </message>
    <message>
        <source>Remember in the system keyring</source>
        <translation>시스템 키링에 기억</translation>
    </message>
</context>
<context>
    <name>korvane::catalog::Catalog</name>
    <message>
        <source>The folder to move to is no longer there.</source>
        <translation>옮길 대상 폴더가 더 이상 없습니다.</translation>
    </message>
    <message>
        <source>Sessions can only be moved into a folder.</source>
        <translation>세션은 폴더 안으로만 옮길 수 있습니다.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be moved into itself or into a folder inside it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (copy)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The session is no longer there.</source>
        <translation>세션이 더 이상 없습니다.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names more than one session:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No session is called &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sessions with similar names:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::import::ImportFormat</name>
    <message>
        <source>OpenSSH Configuration</source>
        <translation>OpenSSH 설정</translation>
    </message>
    <message>
        <source>PuTTY Sessions</source>
        <translation>PuTTY 세션</translation>
    </message>
    <message>
        <source>Remmina Profiles</source>
        <translation>Remmina 프로필</translation>
    </message>
    <message>
        <source>mRemoteNG Connections</source>
        <translation>mRemoteNG 연결</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
</context>
<context>
    <name>korvane::platform</name>
    <message>
        <source>korvane: the Qt platform &quot;%1&quot; cannot hold the windows of PuTTY and xfreerdp; sessions need X11 (QT_QPA_PLATFORM=xcb, under Wayland through XWayland)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>korvane: no X11 display: DISPLAY is not set. Korvane needs an X server (in a Wayland session XWayland) to show its windows and host its sessions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>korvane: cannot connect to the X11 display &quot;%1&quot;. Korvane needs an X server (in a Wayland session XWayland) to show its windows and host its sessions.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>korvane::sessions</name>
    <message>
        <source>Type a server as user@host, host:port or rdp://user@host.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text holds control characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A server address holds no blanks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a protocol Korvane opens: use ssh:// or rdp://.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a user name Korvane passes on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The IPv6 address lacks its closing &quot;]&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an IPv6 address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only a port may follow the address: [address]:port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a server address; write an IPv6 address with a port as [address]:port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server address is missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a server address.</source>
        <translation type="unfinished">&quot;%1&quot;은(는) 서버 주소가 아닙니다.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a port: a number from 1 to 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A Remote Desktop session needs a user name: rdp://user@host.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>rdp</name>
    <message>
        <source>The session has no server address.</source>
        <translation>세션에 서버 주소가 없습니다.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a server address.</source>
        <translation>&quot;%1&quot;은(는) 서버 주소가 아닙니다.</translation>
    </message>
    <message>
        <source>%1 is not a port number.</source>
        <translation>%1은(는) 포트 번호가 아닙니다.</translation>
    </message>
    <message>
        <source>The remote session has ended.</source>
        <translation>원격 세션이 끝났습니다.</translation>
    </message>
    <message>
        <source>The remote session was ended because it was idle.</source>
        <translation>유휴 상태여서 원격 세션이 끝났습니다.</translation>
    </message>
    <message>
        <source>Another connection has taken over the remote session.</source>
        <translation>다른 연결이 원격 세션을 가져갔습니다.</translation>
    </message>
    <message>
        <source>The connection to the server was lost.</source>
        <translation>서버와의 연결이 끊어졌습니다.</translation>
    </message>
    <message>
        <source>The connection to the server failed.</source>
        <translation>서버에 연결하지 못했습니다.</translation>
    </message>
    <message>
        <source>Logon failed: wrong user name or password.</source>
        <translation>로그온 실패: 사용자 이름이나 비밀번호가 틀렸습니다.</translation>
    </message>
    <message>
        <source>The server does not offer a security protocol Korvane can use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logon failed: the account is locked out.</source>
        <translation>로그온 실패: 계정이 잠겼습니다.</translation>
    </message>
    <message>
        <source>The server name is unknown.</source>
        <translation>알 수 없는 서버 이름입니다.</translation>
    </message>
    <message>
        <source>The server did not answer.</source>
        <translation>서버가 응답하지 않았습니다.</translation>
    </message>
    <message>
        <source>The server&apos;s certificate was rejected.</source>
        <translation>서버의 인증서가 거부되었습니다.</translation>
    </message>
    <message>
        <source>The connection was cancelled.</source>
        <translation>연결이 취소되었습니다.</translation>
    </message>
    <message>
        <source>The server refused the connection.</source>
        <translation>서버가 연결을 거부했습니다.</translation>
    </message>
    <message>
        <source>Logon failed: the password has expired.</source>
        <translation>로그온 실패: 비밀번호가 만료되었습니다.</translation>
    </message>
    <message>
        <source>Logon failed: the account is disabled.</source>
        <translation>로그온 실패: 계정이 사용 중지되었습니다.</translation>
    </message>
    <message>
        <source>Logon failed: access denied.</source>
        <translation>로그온 실패: 액세스가 거부되었습니다.</translation>
    </message>
    <message>
        <source>Logon failed: the account has expired.</source>
        <translation>로그온 실패: 계정이 만료되었습니다.</translation>
    </message>
    <message>
        <source>Logon failed: a user name and password are needed.</source>
        <translation>로그온 실패: 사용자 이름과 비밀번호가 필요합니다.</translation>
    </message>
    <message>
        <source>The connection ended (FreeRDP code %1).</source>
        <translation>연결이 끝났습니다(FreeRDP 코드 %1).</translation>
    </message>
    <message>
        <source>The certificate of %1 has changed since it was last accepted. This can mean that someone is listening in between. Connect only if the server&apos;s administrator expects the change.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The identity of %1 cannot be verified: its certificate is not signed by an authority this computer trusts, or it is made out to another name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
SHA-256 fingerprint:
%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Accepted before:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect Once</source>
        <translation>이번만 연결</translation>
    </message>
    <message>
        <source>Always Trust</source>
        <translation>항상 신뢰</translation>
    </message>
</context>
<context>
    <name>sessions</name>
    <message>
        <source>Korvane cannot open %1 sessions.</source>
        <translation>Korvane은(는) %1 세션을 열 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>ssh</name>
    <message>
        <source>cannot pass the input to the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid server address.</source>
        <translation>&quot;%1&quot;은(는) 올바른 서버 주소가 아닙니다.</translation>
    </message>
    <message>
        <source>PuTTY is not installed: no program &quot;putty&quot; was found.</source>
        <translation>PuTTY가 설치되어 있지 않습니다: &quot;putty&quot; 프로그램을 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>Cannot start &quot;%1&quot;: %2</source>
        <translation>&quot;%1&quot;을(를) 시작할 수 없습니다: %2</translation>
    </message>
    <message>
        <source>The port &quot;%1&quot; of the session is not a port number.</source>
        <translation>세션의 포트 &quot;%1&quot;은(는) 포트 번호가 아닙니다.</translation>
    </message>
</context>
</TS>

// Accounts, profiles, the login and the stored data against the stack.
#include "OnlineFixture.h"

#include "flow/PlayerProfile.h"
#include "platform/XmppLink.h"

#include <cstring>

using onlinetest::freshEmail;
using onlinetest::OnlineSpy;
using onlinetest::OnlineTest;

using OnlineAccounts = OnlineTest;

// The second call repeats the right password and still fails, because the account already has a
// profile; the next test shows the case where it has none.
TEST_F(OnlineAccounts, AnAccountIsMadeOnceWithItsFirstProfile) {
    OnlineSpy spy;
    const std::string email = freshEmail("Ann");
    EXPECT_EQ(spy.inetCreateAccount(email.c_str(), "pw-ann", "ann"), IRES_OK);
    EXPECT_EQ(spy.inetCreateAccount(email.c_str(), "pw-ann", "ann"), IRES_EMAIL_EXISTS);
    // The address compares without case.
    std::string upper = email;
    // The cast keeps negative char values away from toupper, for which they are undefined.
    for (char& c : upper)
        c = char(std::toupper((unsigned char)c));
    // The password and nick differ from the first ones, so only the address can cause the refusal.
    EXPECT_EQ(spy.inetCreateAccount(upper.c_str(), "other", "ann2"), IRES_EMAIL_EXISTS);
    // Having an @ and a dot is not enough: this address must be refused for its form, not reported
    // as existing or unknown.
    EXPECT_EQ(spy.inetCreateAccount("bad@x.y", "pw", "n"), IRES_EMAIL_FORMAT_ERROR);

    std::vector<GameSPY::ProfileInfo> profiles;
    // Asserted, as are the other calls whose results are indexed afterwards, so that a failure
    // stops the test before an empty list is read.
    ASSERT_EQ(spy.inetGetProfiles(email.c_str(), profiles, false), IRES_OK);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].nick, "ann");
    EXPECT_GE(profiles[0].profileId, 10000u) << "ids up to 9999 are local profiles";
    std::vector<GameSPY::ProfileInfo> none;
    EXPECT_EQ(spy.inetGetProfiles(freshEmail("nobody").c_str(), none, false), IRES_EMAIL_NOT_FOUND);
}

// Registers the account directly over XMPP, which leaves it without the profile that
// inetCreateAccount would add, as if a creation had broken off halfway.
TEST_F(OnlineAccounts, ARegistrationLeftWithoutAProfileIsCompletedByItsPassword) {
    OnlineSpy spy;
    const std::string email = freshEmail("half");
    OnlineService& s = spy.service();
    // The name must be the one inetCreateAccount derives from the address, or the test would make
    // two unrelated accounts.
    auto reg = platform::XmppLink::registration(s.settings.xmppHost, s.settings.xmppPort, s.settings.domain,
                                                s.accountJid(email).substr(0, 32), "pw-half");
    // A result of -1 means the registration is still undecided, and polling drives it on.
    while (reg->registered() == -1)
        reg->poll(5);
    ASSERT_EQ(reg->registered(), 0);
    // A wrong password gets the same answer as any taken address, not IRES_WRONG_PASSWORD. The
    // right one then finishes the account, and the single profile at the end shows that the
    // refused attempt left none behind.
    EXPECT_EQ(spy.inetCreateAccount(email.c_str(), "wrong", "half"), IRES_EMAIL_EXISTS);
    EXPECT_EQ(spy.inetCreateAccount(email.c_str(), "pw-half", "half"), IRES_OK);
    std::vector<GameSPY::ProfileInfo> profiles;
    ASSERT_EQ(spy.inetGetProfiles(email.c_str(), profiles, false), IRES_OK);
    EXPECT_EQ(profiles.size(), 1u);
}

// Follows one account through its whole life; each step builds on the profiles left by the one
// before, so the order matters.
TEST_F(OnlineAccounts, ProfilesAreMadeSearchedEditedAndDeleted) {
    OnlineSpy spy;
    const std::string email = freshEmail("bo");
    ASSERT_EQ(spy.inetCreateAccount(email.c_str(), "pw-bo", "bo"), IRES_OK);
    EXPECT_EQ(spy.inetCreateProfile(email.c_str(), "pw-bo", "bo-two"), IRES_OK);
    // Differs from bo-two only in case, so nicks within an account must compare without it.
    EXPECT_EQ(spy.inetCreateProfile(email.c_str(), "pw-bo", "BO-TWO"), IRES_ACCOUNT_ERROR_BASE + 1537)
        << "a nick the account has";
    EXPECT_EQ(spy.inetCreateProfile(email.c_str(), "wrong", "bo-three"), IRES_WRONG_PASSWORD);
    EXPECT_EQ(spy.inetCreateProfile(freshEmail("nobody").c_str(), "pw", "x"), IRES_EMAIL_NOT_FOUND);

    GameSPY::ProfileInfo info;
    info.nick = "bo";
    info.email = email;
    info.firstName = "Bo";
    info.lastName = "Berg";
    info.homePage = "http://bo.example.org/";
    EXPECT_EQ(spy.inetSetProfileInfo(email.c_str(), "pw-bo", "bo", &info), IRES_OK);
    // Repeats the accepted edit with only the password changed, so nothing else can explain the
    // refusal.
    EXPECT_EQ(spy.inetSetProfileInfo(email.c_str(), "wrong", "bo", &info), IRES_WRONG_PASSWORD);

    GameSPY::ProfileInfo read;
    ASSERT_EQ(spy.inetGetProfileInfo(email.c_str(), "pw-bo", "bo", &read), IRES_OK);
    EXPECT_EQ(read.firstName, "Bo");
    EXPECT_EQ(read.lastName, "Berg");
    EXPECT_EQ(read.homePage, "http://bo.example.org/");
    GameSPY::ProfileInfo byId;
    // This form takes no address, only the id, so the wrapper has to know the profile from the
    // earlier calls.
    ASSERT_EQ(spy.inetGetProfileInfo(read.profileId, "pw-bo", &byId), IRES_OK) << "through the cache";
    EXPECT_EQ(byId.nick, "bo");

    // Details only when logged in.
    std::vector<GameSPY::ProfileInfo> plain, detailed;
    // Asks for details without a login: the call succeeds and lists both profiles, but the home
    // page set above comes back empty. The same call after inetConnectPM returns it.
    ASSERT_EQ(spy.inetGetProfiles(email.c_str(), plain, true), IRES_OK);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].homePage, "");
    ASSERT_EQ(spy.inetConnectPM(email.c_str(), "pw-bo", "bo"), IRES_OK);
    ASSERT_EQ(spy.inetGetProfiles(email.c_str(), detailed, true), IRES_OK);
    ASSERT_EQ(detailed.size(), 2u);
    EXPECT_EQ(detailed[0].homePage, "http://bo.example.org/");
    std::string cachedEmail, cachedNick;
    // Relies on the list order, with bo first and bo-two second.
    spy.getProfileCache(detailed[1].profileId, cachedEmail, cachedNick);
    EXPECT_EQ(cachedNick, "bo-two");

    // The refused deletion comes first; were it carried out, the correct one after it would no
    // longer find the profile.
    EXPECT_EQ(spy.inetDeleteProfile(email.c_str(), "wrong", "bo-two"), IRES_WRONG_PASSWORD);
    EXPECT_EQ(spy.inetDeleteProfile(email.c_str(), "pw-bo", "bo-two"), IRES_OK);
    std::vector<GameSPY::ProfileInfo> left;
    ASSERT_EQ(spy.inetGetProfiles(email.c_str(), left, false), IRES_OK);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].nick, "bo");
}

// Checks that failed logins leave no trace and that a logout is reported exactly once.
TEST_F(OnlineAccounts, LoginAndLogoutWithItsEvent) {
    OnlineSpy spy;
    const std::string email = freshEmail("cy");
    ASSERT_EQ(spy.inetCreateAccount(email.c_str(), "pw-cy", "cy"), IRES_OK);
    EXPECT_EQ(spy.inetConnectPM(email.c_str(), "nope", "cy"), IRES_WRONG_PASSWORD);
    // An unknown profile gives the same result as a wrong password, although the password here is
    // right.
    EXPECT_EQ(spy.inetConnectPM(email.c_str(), "pw-cy", "nobody"), IRES_WRONG_PASSWORD) << "no such profile";
    EXPECT_FALSE(spy.isLoggedIn());
    ASSERT_EQ(spy.inetConnectPM(email.c_str(), "pw-cy", "cy"), IRES_OK);
    EXPECT_TRUE(spy.isLoggedIn());
    // Neither the two failed attempts nor the login itself may raise a disconnect event.
    EXPECT_TRUE(spy.disconnects.empty());
    spy.inetDisconnectPM();
    EXPECT_FALSE(spy.isLoggedIn());
    ASSERT_EQ(spy.disconnects.size(), 1u);
    // onAccountDisconnected records the code in decimal, so the expected text is "65543 user
    // disconnect".
    EXPECT_EQ(spy.disconnects[0], std::to_string(0x10007) + " user disconnect");
    // Information is set only while logged in.
    GameSPY::ProfileInfo info;
    // Calls the account object directly, after the logout above has closed the session.
    EXPECT_EQ(spy.service().account.setInfo(info), IRES_NOT_CONNECTED);
}

// A profile whose load reads the service's views, like the game's.
class ViewProfile : public PlayerProfile {
public:
    explicit ViewProfile(GameSPY* spy) : spy(spy) {}
    bool isValid() override { return valid; }
    unsigned getId() override { return id; }
    // The id is stored before the view is opened and stays even if that fails; only valid tells
    // whether the password was accepted.
    bool load(unsigned profileId, const char* password) override {
        id = profileId;
        valid = spy->getProfileStorage(0, int(profileId), GameSPY::Storage::PUBLIC_RO, password).isValid();
        return valid;
    }
    GameSPY* spy;
    unsigned id = 0;
    bool valid = false;
};

TEST_F(OnlineAccounts, MyProfileIdIsSetOnlyWithItsPassword) {
    OnlineSpy spy;
    ViewProfile profile(&spy);
    // OnlineSpy hands this pointer out through getOnlineProfile, so it has to be set before
    // setMyProfileId is called.
    spy.profile = &profile;
    const std::string email = freshEmail("di");
    ASSERT_EQ(spy.inetCreateAccount(email.c_str(), "pw-di", "di"), IRES_OK);
    std::vector<GameSPY::ProfileInfo> p;
    ASSERT_EQ(spy.inetGetProfiles(email.c_str(), p, false), IRES_OK);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(spy.setMyProfileId(p[0].profileId, "wrong"), IRES_WRONG_PASSWORD);
    // The refused attempt must leave the id at 0, not at the profile that was tried.
    EXPECT_EQ(spy.getMyProfileId(), 0u);
    EXPECT_EQ(spy.setMyProfileId(p[0].profileId, "pw-di"), IRES_OK);
    EXPECT_EQ(spy.getMyProfileId(), p[0].profileId);
    // Only load() sets valid, so this shows that setMyProfileId loaded the profile with the
    // password.
    EXPECT_TRUE(profile.isValid());
    EXPECT_EQ(std::strlen(spy.getProfileChallenge()), 8u);
}

// Uses two wrappers with separate accounts: owner writes, other tries to read and write the same
// profile. The last part goes past the wrapper's own checks to show that the service refuses too.
TEST_F(OnlineAccounts, StorageViewsKeepTheirRights) {
    OnlineSpy owner, other;
    const std::string email = freshEmail("eve"), otherEmail = freshEmail("fay");
    ASSERT_EQ(owner.inetCreateAccount(email.c_str(), "pw-eve", "eve"), IRES_OK);
    ASSERT_EQ(other.inetCreateAccount(otherEmail.c_str(), "pw-fay", "fay"), IRES_OK);
    std::vector<GameSPY::ProfileInfo> p;
    ASSERT_EQ(owner.inetGetProfiles(email.c_str(), p, false), IRES_OK);
    const int id = int(p[0].profileId);

    // Writable views need the password.
    EXPECT_FALSE(owner.getProfileStorage(1, id, GameSPY::Storage::PUBLIC_RW, nullptr).isValid());
    // Missing, empty and wrong passwords are each tried, as each could take its own path through
    // the check.
    EXPECT_FALSE(owner.getProfileStorage(1, id, GameSPY::Storage::PRIVATE_RW, "").isValid());
    EXPECT_FALSE(owner.getProfileStorage(1, id, GameSPY::Storage::PRIVATE_RW, "wrong").isValid());

    GameSPY::Storage image = owner.getProfileStorage(1, id, GameSPY::Storage::PUBLIC_RW, "pw-eve");
    ASSERT_TRUE(image.isValid());
    // The stored text separates keys and values with backslashes, as in the one sent further down,
    // so a value with backslashes and carets shows whether escaping survives the round trip.
    image["image"] = "a\\b^c\\^e";
    image["plain"] = "x";
    ASSERT_EQ(image.commit(), IRES_OK);
    // Taken after the first commit, so that any further request shows up as a difference.
    const int sent = owner.service().requestsSent;
    EXPECT_EQ(image.commit(), IRES_OK);
    EXPECT_EQ(owner.service().requestsSent, sent) << "an unchanged commit sends nothing";
    // The change is never committed, so rollback must bring back the committed "x".
    image["plain"] = "y";
    image.rollback();
    EXPECT_EQ(image["plain"], "x");

    // Anyone reads the public views, read back unchanged.
    GameSPY::Storage seen = other.getProfileStorage(1, id, GameSPY::Storage::PUBLIC_RW, nullptr);
    EXPECT_FALSE(seen.isValid()) << "a writable view needs the profile's password";
    GameSPY::Storage publicView = other.getProfileStorage(0, id, GameSPY::Storage::PUBLIC_RO, nullptr);
    ASSERT_TRUE(publicView.isValid());
    // A profile that has never played already has its full set of 13 entries, with the wins at
    // zero.
    EXPECT_EQ(publicView.getAllData().at("totalWins"), "0");
    EXPECT_EQ(publicView.getAllData().size(), 13u);
    // A second view of the same data, opened after the commit, so the value is compared with what
    // was stored and not with what image still holds.
    GameSPY::Storage again = owner.getProfileStorage(1, id, GameSPY::Storage::PUBLIC_RW, "pw-eve");
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(again["image"], "a\\b^c\\^e");

    // A removed key goes; a private view is the owner's alone.
    again.rollback();
    GameSPY::Storage priv = owner.getProfileStorage(2, id, GameSPY::Storage::PRIVATE_RW, "pw-eve");
    ASSERT_TRUE(priv.isValid());
    priv["secret"] = "s";
    ASSERT_EQ(priv.commit(), IRES_OK);
    // The password is valid, but for another account's profile, so it must not open this one.
    EXPECT_FALSE(other.getProfileStorage(2, id, GameSPY::Storage::PRIVATE_RW, "pw-fay").isValid());
    EXPECT_FALSE(other.getProfileStorage(2, id, GameSPY::Storage::PRIVATE_RO, nullptr).isValid());
    GameSPY::Storage ro = owner.getProfileStorage(2, id, GameSPY::Storage::PRIVATE_RO, "pw-eve");
    EXPECT_TRUE(ro.isValid());

    // The component itself refuses a write from another account, and any
    // write of a read-only view.
    OnlineService& s = other.service();
    ASSERT_EQ(other.inetConnectPM(otherEmail.c_str(), "pw-fay", "fay"), IRES_OK);
    OnlineService::Answer a;
    const std::string text = "\\image\\stolen";
    // Sent over the other account's own logged-in link, bypassing getProfileStorage and its
    // password check, so the refusal has to come from the service.
    ASSERT_EQ(s.call(s.account.getLink(), "storage-set",
                     {{"id", std::to_string(id)}, {"type", "3"}, {"index", "1"}}, &text, true, a),
              IRES_WRONG_PASSWORD);
    EXPECT_EQ(a.code, "forbidden");
    ASSERT_EQ(owner.inetConnectPM(email.c_str(), "pw-eve", "eve"), IRES_OK);
    OnlineService& o = owner.service();
    // The owner is logged in to the right account here, so only the kind of view can be the reason
    // for the refusal.
    EXPECT_EQ(o.call(o.account.getLink(), "storage-set",
                     {{"id", std::to_string(id)}, {"type", "2"}, {"index", "0"}}, &text, true, a),
              IRES_WRONG_PASSWORD);
    // Both refused writes carried an image value, so finding the old one after a reload shows that
    // neither was stored.
    again.reload();
    EXPECT_EQ(again["image"], "a\\b^c\\^e");
}

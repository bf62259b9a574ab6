-- The online service's data: accounts, profiles and their stored data.
-- Loaded at every start; every statement keeps existing data.
create table if not exists accounts (
    jid text primary key,
    email text not null,
    created timestamptz not null default now()
);
-- Ids up to 9999 are the game's local profiles.
create sequence if not exists profile_ids minvalue 10000 start 10000 maxvalue 4294967295;
create table if not exists profiles (
    id bigint primary key default nextval('profile_ids'),
    account text not null references accounts (jid) on delete cascade,
    nick text not null,
    email text not null,
    firstname text not null default '',
    lastname text not null default '',
    homepage text not null default '',
    uniquenick text not null default ''
);
create unique index if not exists profiles_account_nick on profiles (account, lower(nick));
create index if not exists profiles_email on profiles (lower(email));
-- Types: 0 private read-only, 1 private writable, 2 public read-only,
-- 3 public writable.
create table if not exists storage (
    profile bigint not null references profiles (id) on delete cascade,
    type integer not null check (type between 0 and 3),
    idx integer not null,
    key text not null,
    value text not null,
    primary key (profile, type, idx, key)
);
-- Ranked matches: one row a match the host's game names, owned by the
-- account that sent its first snapshot; one final snapshot each.
create table if not exists matches (
    token text primary key,
    owner text not null,
    challenge text not null default '',
    fake boolean not null default false,
    final boolean not null default false,
    ranked boolean not null default false,
    created timestamptz not null default now()
);
create table if not exists snapshots (
    id bigserial primary key,
    match text not null references matches (token) on delete cascade,
    final boolean not null,
    body text not null,
    received timestamptz not null default now()
);
-- A joiner's proof that it is the profile it names, for one host challenge.
create table if not exists join_proofs (
    challenge text not null,
    profile bigint not null references profiles (id) on delete cascade,
    proof text not null,
    created timestamptz not null default now(),
    primary key (challenge, profile)
);
-- Each ranked profile's standing and totals.
create table if not exists ratings (
    profile bigint primary key references profiles (id) on delete cascade,
    rating integer not null default 1500,
    wins bigint not null default 0,
    losses bigint not null default 0,
    matches bigint not null default 0,
    score bigint not null default 0,
    total_time bigint not null default 0,
    max_time bigint not null default 0,
    kills bigint not null default 0,
    deaths bigint not null default 0,
    gdamage bigint not null default 0,
    tdamage bigint not null default 0,
    hdamage bigint not null default 0
);
create index if not exists ratings_order on ratings (rating desc, wins desc, profile);
-- The automatic-matching queue: one row a searching client (its full
-- address). Any lobbyd process may run a matching pass: it claims waiting
-- rows with "for update skip locked", so a standby takes over at once.
-- Status 2 waiting, 3 matched (waiting for the host), 4 chosen to host,
-- 5 the host's game is up (address set).
create table if not exists automatch (
    jid text primary key,
    account text not null,
    maxplayers integer not null,
    status integer not null default 2,
    grp text,
    host text,
    address text not null default '',
    queued timestamptz not null default now(),
    seen timestamptz not null default now()
);
create index if not exists automatch_waiting on automatch (maxplayers, queued) where grp is null;
-- The hosts matched players were sent to, for a while: their NAT cookies
-- go to that host as to a listed one.
create table if not exists automatch_joins (
    jid text primary key,
    host text not null,
    made timestamptz not null default now()
);

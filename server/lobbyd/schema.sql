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
